/*
 * Finds the dialog's two buttons and passes their clicks on to whichever callbacks are set at that
 * moment. References read from the template come first, and `start` fills the gaps by name before
 * it adds the listeners.
 */
#include "app/startup/local_tip.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"

namespace {

pelumo::Ref<pelumo::Button> button_of(pelumo::SceneObject* o) {
    return pelumo::Ref<pelumo::Button>(o ? o->get_component<pelumo::Button>() : nullptr);
}

}  // namespace

void LocalTip::write(pelumo::TemplateWriter& out) const {
    if (auto* b = confirm_.get())
        out.set_object("confirm", &b->object());
    if (auto* b = cancel_.get())
        out.set_object("cancel", &b->object());
}

void LocalTip::read(pelumo::TemplateReader& in) {
    in.get_object("confirm", [this](pelumo::SceneObject* o) { confirm_ = button_of(o); });
    in.get_object("cancel", [this](pelumo::SceneObject* o) { cancel_ = button_of(o); });
}

// The callbacks are looked up at the click, not here, so the owner may set them before or after
// this runs. A button that is not found simply gets no listener.
void LocalTip::start() {
    if (!confirm_)
        confirm_ = button_of(object().deep_find("Confirm"));
    if (!cancel_)
        cancel_ = button_of(object().deep_find("Cancel"));
    pelumo::Ref<LocalTip> self = ref<LocalTip>();
    if (auto* confirm = confirm_.get()) {
        confirm->on_click.add_listener([self] {
            // A copy: the callback may destroy the dialog it belongs to.
            if (LocalTip* tip = self.get(); tip && tip->OnConfirm) {
                auto confirm_cb = tip->OnConfirm;
                confirm_cb();
            }
        });
    }
    if (auto* cancel = cancel_.get()) {
        cancel->on_click.add_listener([self] {
            if (LocalTip* tip = self.get(); tip && tip->OnCancel) {
                // Copied as for confirm: the quit dialog's cancel does destroy its own dialog.
                auto cancel_cb = tip->OnCancel;
                cancel_cb();
            }
        });
    }
}
