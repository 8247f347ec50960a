/*
 * Masks tokens in text in two passes. If the text is JSON, mask_json walks it and replaces values
 * by field name, calling mask_nested_text for strings that hold JSON themselves, which calls back
 * into mask_json. Then the known token values are replaced wherever they occur, which also covers
 * text that is not JSON.
 */
#include "logic/net/token_mask.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace Hotfix::Net {

namespace {

using ordered_json = nlohmann::ordered_json;

// Masks token fields in place; true when anything changed.
bool mask_json(ordered_json& j, int depth);

// A string that holds a JSON object or array of its own, masked and written back.
bool mask_nested_text(ordered_json& value, int depth) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || (text.front() != '{' && text.front() != '['))
        return false;
    ordered_json nested = ordered_json::parse(text, nullptr, false);
    // Unparsable text or text with nothing to mask is left exactly as it was, since dump could
    // change its spacing. In {"data":"{\"token\":\"abc\"}"} the inner object is parsed, masked and
    // written back as a string.
    if (nested.is_discarded() || !mask_json(nested, depth + 1))
        return false;
    value = nested.dump();
    return true;
}

bool mask_json(ordered_json& j, int depth) {
    // Bounds the recursion: depths 0 to 8 are visited, and nested texts count as a level too.
    if (depth > 8)
        return false;
    bool changed = false;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A token field holding an object or array is not replaced whole; the next branch
            // searches inside it.
            if (IsTokenField(it.key()) && !it->is_null() && !it->is_structured()) {
                *it = std::string(kMasked);
                changed = true;
            } else if (it->is_structured()) {
                changed |= mask_json(*it, depth + 1);
            } else if (it->is_string()) {
                changed |= mask_nested_text(*it, depth);
            }
        }
    } else if (j.is_array()) {
        for (auto& item : j) {
            if (item.is_structured())
                changed |= mask_json(item, depth + 1);
            else if (item.is_string())
                changed |= mask_nested_text(item, depth);
        }
    }
    return changed;
}

void replace_all(std::string& text, const std::string& value) {
    for (std::size_t at = text.find(value); at != std::string::npos;
         at = text.find(value, at + kMasked.size()))
        text.replace(at, value.size(), kMasked);
}

}  // namespace

bool IsTokenField(std::string_view name) {
    static constexpr std::string_view token = "token";
    return name.size() == token.size() &&
           std::equal(name.begin(), name.end(), token.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string MaskTokens(std::string text, const std::vector<std::string>& known) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) {
        ordered_json j = ordered_json::parse(text, nullptr, false);
        if (!j.is_discarded() && mask_json(j, 0))
            text = j.dump();
    }
    // Empty values must be skipped: find("") matches at every position, so replace_all would never
    // end.
    for (const std::string& value : known)
        if (!value.empty())
            replace_all(text, value);
    return text;
}

}  // namespace Hotfix::Net
