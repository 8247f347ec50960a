/*
 * Gives the web page its rectangle and turns the close button's click into a callback, with no
 * knowledge of the web view itself.
 */
#include "app/startup/local_web_panel.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"

pelumo::SceneObject* LocalWebPanel::WebObj() {
    if (!looked_up_) {
        // Set before the search, so a failed lookup is remembered too and later calls return null
        // without searching again.
        looked_up_ = true;
        if (pelumo::SceneObject* o = object().find("WebObj"))
            webObj_ = o->ref();
    }
    return webObj_.get();
}

void LocalWebClosePanel::awake() {
    pelumo::SceneObject* o = object().find("CloseWeb");
    auto* button = o ? o->get_component<pelumo::Button>() : nullptr;
    if (!button)
        return;
    const pelumo::Ref<LocalWebClosePanel> self = ref<LocalWebClosePanel>();
    button->on_click.add_listener([self] {
        if (LocalWebClosePanel* p = self.get())
            p->ClickClose();
    });
}

void LocalWebClosePanel::ClickClose() {
    pelumo::Log::info("尝试关闭web 窗口");
    if (OnCloseWeb) {
        // Called through a copy, since the callback may destroy this panel and `OnCloseWeb` with
        // it.
        auto close = OnCloseWeb;
        close();
    }
}
