#include "engine/assets/scene_loads.h"

#include "engine/assets/asset_system.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {

std::shared_ptr<SceneLoadOperation> load_scene_async(AssetSystem& assets, Scene& scene,
                                                     const std::string& address) {
    std::shared_ptr<SceneLoadOperation> op = scene.begin_load(address);
    // Only a scene asset will do: a panel template at that address must not replace the scene.
    AssetHandle<Template> handle = assets.load_asset<Template>(AssetReference{address, "scene"});
    op->set_fetch_progress([handle] { return handle.percent_complete(); });
    std::weak_ptr<SceneLoadOperation> weak = op;
    handle.on_completed([weak](const AssetHandle<Template>& done) {
        std::shared_ptr<SceneLoadOperation> target = weak.lock();
        AssetHandle<Template> held = done;
        if (!target || target->is_done()) {
            held.release();
            return;
        }
        if (!done.succeeded()) {
            target->fetch_failed(done.error().empty() ? "the asset did not load" : done.error());
            held.release();
            return;
        }
        // The handle keeps the scene's bundle in memory until the copy has been built.
        auto keep = std::shared_ptr<void>(nullptr, [held](void*) mutable { held.release(); });
        target->fetched(done.result(), std::move(keep));
    });
    return op;
}

}  // namespace pelumo
