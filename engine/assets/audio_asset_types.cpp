// Decoder of the audio facility's content: "audio" assets (WAV or Ogg Vorbis) as audio clips
// named by the catalogue.
#include "engine/assets/asset_type_registry.h"
#include "engine/audio/audio_clip.h"

namespace pelumo {
namespace {

std::shared_ptr<AudioClip> decode_audio(const DecodeInput& in, std::string* error) {
    return AudioClip::from_bytes(in.bytes, in.name, error);
}

}  // namespace

void register_audio_asset_types(AssetTypeRegistry& registry) {
    registry.add<AudioClip>("audio", decode_audio);
}

}  // namespace pelumo
