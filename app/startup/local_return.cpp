/*
 * Turns a press of the back key into a quit dialog and keeps the stack of dialogs that are open.
 * The template load starts in `awake`; `late_update` watches the key, and a press either copies
 * the loaded template at once or is counted until the load ends. `CopyDialog` puts the new copy on
 * `opened_` and in `cacheTip_`, and `CancelLastDialog` takes it off both, so the two have to
 * change together.
 */
#include "app/startup/local_return.h"

#include <algorithm>

#include "app/startup/local_tip.h"
#include "app/startup/when_done.h"
#include "engine/assets/asset_system.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

using pelumo::Log;
using pelumo::Ref;
using pelumo::SceneObject;

void LocalReturn::awake() {
    // Loaded once ahead of the first press, so a dialog opens in the frame of its key press;
    // from the built-in pack by name, since the remote content has a message dialog of that name.
    if (auto* assets = pelumo::Services::get().assets)
        dialog_template_ = assets->load_asset<pelumo::Template>(
            pelumo::ResourceLocation{pelumo::AssetSystem::kBuiltinPack, "DialogView", {}, {}, {}});
}

// Late in the frame, so that a web page on screen, which takes the back key in its per-frame
// call, has had it first.
void LocalReturn::late_update() {
    auto* input = pelumo::Services::get().input;
    if (!input || !input->back_pressed_this_frame())
        return;
    Log::error("press ESCAPE");
    OpenQuitDialog();
}

void LocalReturn::OpenQuitDialog() {
    if (!dialog_template_.valid()) {
        Log::error("LocalReturn: the built-in template DialogView is not available");
        return;
    }
    if (!dialog_template_.is_done()) {
        // Only the first waiting press starts a routine; later ones just raise the count. Three
        // presses during the load leave it at 3, and the single routine then opens three dialogs.
        if (pending_opens_++ == 0) {
            const Ref<LocalReturn> self = ref<LocalReturn>();
            pelumo::app::when_done(dialog_template_,
                                   [self](const pelumo::AssetHandle<pelumo::Template>&) {
                                       LocalReturn* r = self.get();
                                       if (!r)
                                           return;
                                       const int n = std::exchange(r->pending_opens_, 0);
                                       for (int i = 0; i < n; ++i) r->OpenQuitDialog();
                                   });
        }
        return;
    }
    auto dialog = dialog_template_.result();
    // `is_done` says only that the load is over; a failed one gives no template here.
    if (!dialog) {
        Log::error("LocalReturn: the built-in template DialogView did not load: " +
                   dialog_template_.error());
        return;
    }
    CopyDialog(*dialog);
}

void LocalReturn::CopyDialog(const pelumo::Template& dialog) {
    pelumo::Scene* scene = object().scene();
    SceneObject* canvas = scene ? scene->find("UI/PopupCanvas/") : nullptr;
    if (!canvas) {
        Log::error("没有找到PopupCanvas");
        return;
    }
    SceneObject* copy = dialog.instantiate(*scene, canvas);
    if (!copy)
        return;
    copy->set_parent(canvas);
    copy->rect().reset_placement();
    // Tracked before the `LocalTip` check below, so a copy without that component still counts as
    // open.
    cacheTip_ = copy->ref();
    opened_.push_back(cacheTip_);
    LocalTip* tip = copy->get_component<LocalTip>();
    if (!tip) {
        Log::error("LocalReturn: the DialogView template has no LocalTip component");
        return;
    }
    tip->OnConfirm = [] {
        if (auto* platform = pelumo::Services::get().platform)
            platform->device().quit();
    };
    const Ref<LocalReturn> self = ref<LocalReturn>();
    tip->OnCancel = [self] {
        if (LocalReturn* r = self.get())
            r->CancelLastDialog();
    };
}

// With dialogs A, B and C open, a cancel destroys C, drops it from `opened_` and makes B the
// current one; the next cancel removes B. Entries already gone or waiting for destruction are
// dropped in the same pass, so `back()` is a dialog still open. Once none is left, `cacheTip_`
// becomes null.
void LocalReturn::CancelLastDialog() {
    if (SceneObject* last = cacheTip_.get())
        last->destroy();
    std::erase_if(opened_, [this](const Ref<SceneObject>& d) {
        return !d || d == cacheTip_ || d->destroy_pending();
    });
    cacheTip_ = opened_.empty() ? Ref<SceneObject>() : opened_.back();
}

// Tests each entry, because `opened_` is tidied only on a cancel and may still hold dialogs
// destroyed some other way.
std::size_t LocalReturn::open_dialogs() const {
    return static_cast<std::size_t>(std::count_if(
        opened_.begin(), opened_.end(), [](const auto& d) { return d && !d->destroy_pending(); }));
}

void LocalReturn::on_destroy() {
    dialog_template_.release();
}
