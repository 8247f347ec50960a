// Messages from the host application (JSON text handed to the bridge), as the bridge reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "logic/account/android_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto msg = Hotfix::AndroidMsg::Parse(text, error)) {
        nlohmann::ordered_json back = *msg;
        (void)back.dump();
    }
    return 0;
}
