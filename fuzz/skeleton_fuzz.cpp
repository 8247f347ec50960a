// Skeleton files (skeletal animation JSON): parsed and checked; a skeleton that is taken is also
// run through the checks the content tool makes.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/skeleton/skeleton_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto skeleton = pelumo::SkeletonData::parse(text, "fuzz", {}, &error);
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded())
        (void)pelumo::validate_skeleton_json(document);
    (void)skeleton;
    return 0;
}
