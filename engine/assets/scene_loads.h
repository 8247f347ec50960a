// Scene changes from content: a scene is an asset of type "scene" (a template whose root's
// children become the scene's roots), fetched in the background through the asset system and
// activated by the scene when its operation allows it (engine/scene/scene_load_operation.h).
#pragma once

#include <memory>
#include <string>

#include "engine/scene/scene_load_operation.h"

namespace pelumo {

class AssetSystem;
class Scene;

// Starts loading the scene at `address` into `scene`. The progress follows the asset's download
// up to 0.9; an address that is not a scene of the loaded catalogues fails the operation in a
// later frame, with the current scene left as it was.
std::shared_ptr<SceneLoadOperation> load_scene_async(AssetSystem& assets, Scene& scene,
                                                     const std::string& address);

}  // namespace pelumo
