// Bundle files (the container format) and the decoders of the kinds kept as text or JSON: text,
// data containers, templates, scenes and skeletons, as a load decodes a bundle's entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/asset_type_registry.h"
#include "engine/assets/bundle_format.h"
#include "engine/core/log.h"
#include "engine/ui/controls.h"

namespace {

// The registry is filled on the first call and kept for the life of the process, so inputs share
// one set of decoders instead of registering them anew each run.
pelumo::AssetTypeRegistry& decoders() {
    static pelumo::AssetTypeRegistry registry = [] {
        pelumo::AssetTypeRegistry r;
        pelumo::register_engine_asset_types(r);
        return r;
    }();
    return registry;
}

// The match is exact and case-sensitive: "text" passes, "Text" or an empty type does not.
bool decoded_here(const std::string& type) {
    return type == "text" || type == "data" || type == "template" || type == "scene" ||
           type == "skeleton";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    pelumo::register_controls();
    (void)decoders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> bytes(size);
    // The fuzzer's buffer is const, so parse gets its own copy to take over; a size of 0 still
    // reaches it, as an empty vector.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(data[i]);
    std::string error;
    auto bundle = pelumo::Bundle::parse(std::move(bytes), &error);
    if (!bundle)
        return 0;
    for (const auto& entry : bundle->entries()) {
        // Looked up before the kind is checked, so entries that are not decoded still exercise the
        // payload look-up.
        const auto payload = bundle->payload(entry);
        if (!decoded_here(entry.type))
            continue;
        const auto* type = decoders().find(entry.type);
        if (!type)
            continue;
        // The callback accepts whatever reference it is asked about.
        pelumo::DecodeInput in{entry.address, entry.name, entry.type, payload, entry.meta,
                               [](const pelumo::AssetReference&) { return true; }, {}};
        // A refused decode is an ordinary outcome: neither result nor reason is checked, and the
        // loop moves on.
        std::string why;
        (void)type->decode(in, &why);
    }
    return 0;
}
