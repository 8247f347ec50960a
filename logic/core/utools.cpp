/*
 * CodePoints() decodes UTF-8 for the three ideograph checks, while the other functions work
 * directly on bytes. That is enough for line breaks and digits, because ASCII bytes do not occur
 * inside a multi-byte UTF-8 sequence. Nothing is kept between calls.
 */
#include "logic/core/utools.h"

#include <algorithm>

namespace Tool {

namespace {

constexpr char32_t kFirstIdeograph = 0x4E00;
constexpr char32_t kLastIdeograph = 0x9FA5;

bool IsIdeograph(char32_t c) {
    return c >= kFirstIdeograph && c <= kLastIdeograph;
}

}  // namespace

std::vector<char32_t> UTools::CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    // An upper bound: each code point uses at least one byte.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // For E4 B8 AD, `extra` is 2 and `cp` starts at 4; the loop below makes it 0x138, then
        // 0x4E2D.
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, cannot start a sequence.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The last byte needed must lie inside the text, so a sequence cut off at the end fails
        // here before any read past it.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        // Only the lead byte is consumed, so the bytes after it are decoded afresh: E4 41 gives
        // U+FFFD and then "A".
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string UTools::CleanString(std::string_view newStr) {
    std::string out;
    out.reserve(newStr.size());
    for (char c : newStr) {
        if (c != '\n' && c != '\r')
            out.push_back(c);
    }
    return out;
}

bool UTools::BChinese(std::string_view char0) {
    const auto cps = CodePoints(char0);
    return std::any_of(cps.begin(), cps.end(), IsIdeograph);
}

bool UTools::Bschars(std::string_view char0) {
    const auto cps = CodePoints(char0);
    // Not the opposite of BChinese: mixed text makes both true and empty text makes both false. A
    // malformed byte counts as a non-ideograph.
    return std::any_of(cps.begin(), cps.end(), [](char32_t c) { return !IsIdeograph(c); });
}

int UTools::GetCharCount(std::string_view newStr) {
    const auto cps = CodePoints(newStr);
    return static_cast<int>(std::count_if(cps.begin(), cps.end(), IsIdeograph));
}

bool UTools::IsPhone(std::string_view input) {
    // The length is tested first, which makes the two index reads valid.
    if (input.size() != 11 || input[0] != '1' || input[1] < '3' || input[1] > '9')
        return false;
    return std::all_of(input.begin() + 2, input.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::vector<std::string>> UTools::GetSplitStringList(std::string_view content,
                                                                   char c) {
    if (content.empty())
        return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = content.find(c, start);
        if (at == std::string_view::npos) {
            // After a trailing separator `start` equals the size, which substr accepts: "a,b,"
            // split at a comma gives "a", "b" and an empty piece.
            pieces.emplace_back(content.substr(start));
            break;
        }
        pieces.emplace_back(content.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

}  // namespace Tool
