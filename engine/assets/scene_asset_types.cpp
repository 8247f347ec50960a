// Decoders of the scene facility's content: templates (copied under a parent as often as needed)
// and scenes (templates whose root's children become the scene's roots). Sprites named in them
// are resolved through the asset system each time a copy is built.
#include "engine/assets/asset_type_registry.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

std::shared_ptr<Template> decode_template(const DecodeInput& in, std::string* error) {
    const std::string_view text(reinterpret_cast<const char*>(in.bytes.data()), in.bytes.size());
    auto result = Template::parse(text, in.name, in.sprites);
    if (!result)
        *error = "template \"" + in.address + "\" does not build (see the line before)";
    return result;
}

}  // namespace

void register_scene_asset_types(AssetTypeRegistry& registry) {
    registry.add<Template>("template", decode_template);
    registry.add<Template>("scene", decode_template);
}

}  // namespace pelumo
