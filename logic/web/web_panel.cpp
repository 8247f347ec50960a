/*
 * Child elements are found in GetChild and the listener is wired in Init after the base call,
 * because the button ref is empty until the lookup has run.
 */
#include "logic/web/web_panel.h"

#include "engine/core/log.h"

namespace Hotfix::UI {

void WebPanel::GetChild() {
    UIPanel::GetChild();
    pelumo::SceneObject* o = FindObject(kWebObj);
    webObj = o ? o->ref() : pelumo::Ref<pelumo::SceneObject>();
}

void WebClosePanel::GetChild() {
    UIPanel::GetChild();
    closeWeb = pelumo::make_ref(Find<pelumo::Button>(kCloseWeb));
}

void WebClosePanel::Init() {
    UIPanel::Init();
    if (pelumo::Button* b = closeWeb.get())
        b->on_click.add_listener([this] { ClickClose(); });
}

void WebClosePanel::ClickClose() {
    pelumo::Log::info("尝试关闭web 窗口");
    if (OnCloseWeb) {
        // Called through a copy, so the callable survives if closing replaces `OnCloseWeb` or
        // releases this panel.
        auto close = OnCloseWeb;
        close();
    }
}

}  // namespace Hotfix::UI
