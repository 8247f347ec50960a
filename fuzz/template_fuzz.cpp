// Templates (panel and scene JSON from content packs): parsed, checked and built into a detached
// tree with the engine's controls, as a panel is shown.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/controls.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    pelumo::register_controls();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    auto parsed = pelumo::Template::parse(bytes, "fuzz");
    if (!parsed)
        return 0;
    if (auto tree = parsed->build())
        (void)pelumo::Template::capture(*tree, "again");
    return 0;
}
