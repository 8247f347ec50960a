// `UTools`: text helpers of the logic. Texts are UTF-8; "character" means one Unicode code
// point. The ideograph range is U+4E00 to U+9FA5.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Tool {

class UTools {
public:
    // Removes every line feed and carriage return.
    static std::string CleanString(std::string_view newStr);
    // True when the text contains an ideograph.
    static bool BChinese(std::string_view char0);
    // True when the text contains a character that is not an ideograph.
    static bool Bschars(std::string_view char0);
    // The number of ideographs in the text.
    static int GetCharCount(std::string_view newStr);
    // True when the whole text is a mainland mobile number: eleven ASCII digits, the first 1, the
    // second 3 to 9.
    static bool IsPhone(std::string_view input);
    // None for an empty text; otherwise the pieces between the separators, in order, empty
    // pieces included.
    static std::optional<std::vector<std::string>> GetSplitStringList(std::string_view content,
                                                                      char c);
    // A new list of T holding the elements of `list` in order. An element that is not a T raises
    // std::bad_cast; an empty element stays empty.
    template <class T, class U>
    static std::vector<std::shared_ptr<T>> PraseList(const std::vector<std::shared_ptr<U>>& list) {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(list.size());
        for (const auto& item : list) {
            if (!item) {
                out.emplace_back();
                continue;
            }
            auto typed = std::dynamic_pointer_cast<T>(item);
            if (!typed)
                throw std::bad_cast();
            out.push_back(std::move(typed));
        }
        return out;
    }

    // The code points of a UTF-8 text; a malformed byte counts as U+FFFD.
    static std::vector<char32_t> CodePoints(std::string_view text);
};

}  // namespace Tool
