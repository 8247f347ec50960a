// The start screen's web panels, components on the roots of the built-in templates
// "LocalWebPanel" (placed under "UI/BannerCanvas/") and "LocalWebClosePanel" (under
// "UI/PopupCanvas/"). `LocalWebPanel` gives the page's rectangle "WebObj" (looked up on first
// request and kept); `LocalWebClosePanel`'s button "CloseWeb" logs "尝试关闭web 窗口" and calls
// `OnCloseWeb`.
#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class Button;
class SceneObject;
}  // namespace pelumo

class LocalWebPanel : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalWebPanel";
    std::string_view type_name() const override { return kTypeName; }

    // "WebObj" below the panel, or null.
    pelumo::SceneObject* WebObj();

private:
    pelumo::Ref<pelumo::SceneObject> webObj_;
    bool looked_up_ = false;
};

class LocalWebClosePanel : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalWebClosePanel";
    std::string_view type_name() const override { return kTypeName; }

    std::function<void()> OnCloseWeb;
    void ClickClose();

protected:
    void awake() override;
};
