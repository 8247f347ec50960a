// Sound files from content and recordings (WAV and Ogg Vorbis): decoded and converted into the
// mixer's format, as a clip is loaded.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/sound_decoder.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    (void)pelumo::decode_sound(std::as_bytes(std::span(data, size)), &error);
    return 0;
}
