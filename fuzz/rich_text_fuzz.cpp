// Rich text with colour tags ("<#rrggbb>…</color>", "<color=#rrggbb>…</color>") from content and
// templates: the spans must give back the text without its tags, whatever the tags are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto spans = pelumo::parse_color_tags(text);
    std::string joined;
    for (const auto& span : spans) joined += span.text;
    if (joined != pelumo::strip_color_tags(text))
        std::abort();  // the two readings of the tags disagree
    (void)pelumo::utf8_length(text);
    return 0;
}
