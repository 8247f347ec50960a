// `LocalReturn`: the back-key handler of the start-up scene. Each press of the back key logs
// "press ESCAPE" and opens a quit dialog (the built-in template "DialogView") under
// "UI/PopupCanvas/": its Confirm quits the app, its Cancel removes the dialog opened last. A
// web page on screen that takes the back key (going back in its history or closing) keeps it.
#pragma once

#include <string_view>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class SceneObject;
class Template;
}  // namespace pelumo

class LocalReturn : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalReturn";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return pelumo::kLateFrame; }

    // The dialog opened last that is still open, or null.
    pelumo::SceneObject* cacheTip() const { return cacheTip_.get(); }
    std::size_t open_dialogs() const;

protected:
    void awake() override;
    void late_update() override;
    void on_destroy() override;

private:
    void OpenQuitDialog();
    void CopyDialog(const pelumo::Template& dialog);
    void CancelLastDialog();

    pelumo::AssetHandle<pelumo::Template> dialog_template_;
    int pending_opens_ = 0;  // presses waiting for the template to load
    pelumo::Ref<pelumo::SceneObject> cacheTip_;
    // Every dialog opened and not yet removed, oldest first, so that once the last one is
    // cancelled the one before it becomes the one a Cancel removes.
    std::vector<pelumo::Ref<pelumo::SceneObject>> opened_;
};
