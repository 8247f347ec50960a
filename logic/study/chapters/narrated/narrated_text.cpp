/*
 * Measures and splits explanation text: the fixed colour tags are cut out first, then the rest is
 * divided into UTF-8 characters by their lead bytes, so a tagged text counts as long as the same
 * text without tags.
 */
#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Data {

namespace {

constexpr std::string_view kTags[] = {"<#ed1c24>", "</color>"};

std::size_t Utf8Lead(unsigned char c) {
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 1;  // a stray continuation byte stands for itself
}

}  // namespace

std::string StripExplainTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool tag = false;
        // Tags match byte for byte; other markup is kept and counts toward the length.
        for (std::string_view t : kTags) {
            if (text.substr(i, t.size()) == t) {
                i += t.size();
                tag = true;
                break;
            }
        }
        if (!tag)
            out.push_back(text[i++]);
    }
    return out;
}

std::size_t ExplainLength(std::string_view text) {
    // 春 inside a tag pair followed by a plain 眠 is 23 bytes, 6 once stripped, and counts as 2.
    return SplitCharacters(StripExplainTags(text)).size();
}

std::vector<std::string> SplitCharacters(std::string_view utf8) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = Utf8Lead(static_cast<unsigned char>(utf8[i]));
        std::size_t j = i + 1;
        // Take the continuation bytes that are really there; a cut sequence ends early.
        while (j < i + n && j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80)
            ++j;
        out.emplace_back(utf8.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace Hotfix::Data
