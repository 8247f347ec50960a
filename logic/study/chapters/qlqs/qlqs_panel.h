// `QlqsPanel` ("QLQC"): the guided-reading chapter's screen: the chapter parts of every kind, the
// cover ("Cover": the class's picture "Icon", its title "Title" and description "CharCount") and
// "HandPoint", where the hint hand points once a page has been read. The page itself is drawn by
// `QlqsContentView` over "Content".
#pragma once

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/study/chapter_panel.h"

namespace Hotfix::UI {

class QlqsPanel : public ChapterPanel {
public:
    static constexpr const char* kUrl = "QLQC";

    explicit QlqsPanel(std::string url) : ChapterPanel(std::move(url)) {}

    void GetChild() override;
    // Shows the cover part only, with the class's title, description and cover picture.
    void SetCoverActive(const std::string& title, const std::string& charCount,
                        const std::string& icon);
    pelumo::SceneObject* GetHandPointTf() const { return handPoint.get(); }

    pelumo::Ref<pelumo::Text> coverTitle;
    pelumo::Ref<pelumo::Image> coverPic;
    pelumo::Ref<pelumo::Text> coverCharCount;
    pelumo::Ref<pelumo::SceneObject> handPoint;
};

}  // namespace Hotfix::UI
