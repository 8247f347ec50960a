// `HallClassItemView`: one item object of the hall's main class list. It shows the bound
// class's icon, title and number, plays the item's highlight animation and sparkle for the
// current class, the "Select" marker for a class picked in the navigation list, and the status
// of its record: locked, waiting for its download ("Wait"), downloading with its percentage
// ("DownLoading"), or nothing when it can be entered. A tap broadcasts event 101 with the class,
// unless the global UI lock is set. Download progress arrives as event 102.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/hall/class_item_face.h"
#include "logic/hall/custom_design_view.h"
#include "logic/media/spine_view.h"

namespace Hotfix::UI {

class HallClassItemView : public CustomDesignView {
public:
    HallClassItemView() = default;
    ~HallClassItemView() override;
    HallClassItemView(const HallClassItemView&) = delete;
    HallClassItemView& operator=(const HallClassItemView&) = delete;

    void CollectViews(pelumo::SceneObject* root) override;
    void UpdateByItemIndex(const std::shared_ptr<CustomBaseItemModel>& model) override;
    void OnTitleBtnClick();
    // Event 102: only for the bound class.
    void OnUpdateProgress(int classid, float progress);
    // Stops listening to event 102.
    void Clear();

    // Which child of the status group a record shows: "" (none: the group hidden), "Lock",
    // "Wait" or "DownLoading".
    static std::string StatusKey(const Data::ReadClassInfo& record);

    pelumo::Ref<pelumo::Text> indexText;
    pelumo::Ref<pelumo::Image> iconPic;
    pelumo::Ref<pelumo::Text> titlePic;
    pelumo::Ref<pelumo::Button> titleBtn;
    pelumo::Ref<pelumo::SceneObject> bSelectedTf;
    pelumo::Ref<pelumo::SceneObject> statusTf;
    pelumo::Ref<pelumo::Image> DownloadingProgress;
    pelumo::Ref<pelumo::Text> Pvalue;
    int ClassID = 0;
    std::unique_ptr<SpineView> SpineRoot;
    pelumo::Ref<pelumo::SceneObject> SparkTf;

private:
    void ShowStatus(const std::string& key);

    bool m_listening = false;
    ClickListener m_click;
};

}  // namespace Hotfix::UI
