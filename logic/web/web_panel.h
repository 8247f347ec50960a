// `WebPanel` ("WebPanel", banner layer): the screen the in-app web view is laid on; its child
// "WebObj" is the rectangle the page fills. `WebClosePanel` ("WebClosePanel", popup layer): the
// close button "CloseWeb" above it; a tap logs "尝试关闭web 窗口" and calls `OnCloseWeb`.
#pragma once

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "logic/core/hot_callback.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class WebPanel : public UIPanel {
public:
    static constexpr const char* kUrl = "WebPanel";
    static constexpr const char* kWebObj = "WebObj";

    explicit WebPanel(std::string url) : UIPanel(std::move(url)) {}
    void GetChild() override;
    // The page's rectangle, or null when the template has none.
    pelumo::SceneObject* WebObj() const { return webObj.get(); }

private:
    pelumo::Ref<pelumo::SceneObject> webObj;
};

class WebClosePanel : public UIPanel {
public:
    static constexpr const char* kUrl = "WebClosePanel";
    static constexpr const char* kCloseWeb = "CloseWeb";

    explicit WebClosePanel(std::string url) : UIPanel(std::move(url)) {}
    void GetChild() override;
    void Init() override;
    void ClickClose();

    HotCallback<> OnCloseWeb;

private:
    pelumo::Ref<pelumo::Button> closeWeb;
};

}  // namespace Hotfix::UI
