// Content catalogues (catalog.json as a server sends it): parsed and checked as a whole; a
// catalogue that is taken must survive writing and reading back, and its key look-ups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/assets/catalog.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto catalog = pelumo::Catalog::parse(text, &error);
    if (!catalog)
        return 0;
    for (const auto& asset : catalog->assets()) {
        (void)catalog->match_key(asset.address);
        for (const auto& label : asset.labels) (void)catalog->match_key(label);
        (void)catalog->with_dependencies({asset.bundle});
    }
    const std::string written = catalog->to_json();
    auto again = pelumo::Catalog::parse(written, &error);
    if (!again || again->to_json() != written)
        std::abort();  // a catalogue that was taken must read back as itself
    return 0;
}
