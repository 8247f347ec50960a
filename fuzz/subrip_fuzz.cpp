// SubRip subtitles (chapter content) and their times, as a chapter reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/media/subrip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)pelumo::parse_subrip(text, "fuzz.srt");
    double seconds = 0;
    (void)pelumo::parse_subrip_time(text.substr(0, 32), seconds);
    return 0;
}
