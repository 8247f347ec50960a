// `ClassStudyPanel` ("ClassStudy", default layer): the chapter list of a class. The class's cover,
// title and description, and one icon per chapter in "Layout1" (4 chapters) or "Layout2" (5
// chapters), each named "Class_<n>" from 1: its kind's sprite from the chapter-icon atlas (grey
// while locked), the marker "Status" while in progress and its stars "Star_1".."Star_3". The
// return button hides itself when tapped and calls `returnAction`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/core/hot_callback.h"
#include "logic/data/class_records.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class ClassStudyPanel : public UIPanel {
public:
    // The sprite atlas holding the chapter-kind icons.
    static constexpr const char* kIconAtlas = "ChapterIcons";

    explicit ClassStudyPanel(std::string url);
    ~ClassStudyPanel() override;

    void GetChild() override;
    void Init() override;

    void UpdateTitle(const std::string& picPath, const std::string& title,
                     const std::string& desStr);
    void SetLayOutByData(const std::vector<Data::ChapterRecord_Net>& infos,
                         HotCallback<int> OnClickChapter);
    void RefreshData(const std::vector<Data::ChapterRecord_Net>& infos);
    static std::string GetChSpriteNameByType(int chType);
    void UpdateClassIconInfo(pelumo::SceneObject* classTf, const std::string& chtypeName,
                             int startNum, int status);
    void ClickReturnBtn();

    pelumo::Ref<pelumo::SceneObject> LayOut1Tf;
    pelumo::Ref<pelumo::SceneObject> LayOut2Tf;
    pelumo::Ref<pelumo::Image> Icon;
    pelumo::Ref<pelumo::Text> Des;
    pelumo::Ref<pelumo::Text> Title;
    pelumo::Ref<pelumo::Button> ReturnBtn;
    HotCallback<> returnAction;

private:
    // Draws the icons of the shown layout; the layout, or null for a count other than 4 or 5.
    pelumo::SceneObject* DrawIcons(const std::vector<Data::ChapterRecord_Net>& infos);
};

}  // namespace Hotfix::UI
