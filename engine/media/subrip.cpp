/*
 * Turns subtitle text into timed blocks in one pass. parse_subrip splits the text into line views,
 * gathers runs of non-blank lines, and has parse_int and parse_timing check the first two lines of
 * each run. A failed check costs only that run, since the position has already moved past it. The
 * views point into the caller's text, and only what goes into a block is copied.
 */
#include "engine/media/subrip.h"

#include <charconv>

#include "engine/core/log.h"

namespace pelumo {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole of `s` must be a number: trailing characters fail, as do spaces and a plus sign, so
// callers trim first.
bool parse_int(std::string_view s, int& out) {
    if (s.empty())
        return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Splits into lines, dropping a trailing carriage return of each.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // With <=, text that ends in a newline yields a last empty line and empty text yields one;
    // start then passes the size and ends the loop.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

bool parse_timing(std::string_view line, double& start, double& end) {
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos)
        return false;
    std::string_view right = trim(line.substr(arrow + 3));
    // Some writers add position hints after the end time ("X1:... Y1:..."): ignore them.
    if (const std::size_t space = right.find(' '); space != std::string_view::npos)
        right = right.substr(0, space);
    // An end equal to the start is accepted; an earlier one makes the block malformed.
    return parse_subrip_time(trim(line.substr(0, arrow)), start) && parse_subrip_time(right, end) &&
           end >= start;
}

}  // namespace

bool parse_subrip_time(std::string_view text, double& seconds) {
    // HH:MM:SS,mmm
    const std::size_t c1 = text.find(':');
    // A missing colon carries npos through to `comma`, so the single test below covers all three
    // separators.
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    std::size_t comma = c2 == std::string_view::npos ? c2 : text.find_first_of(",.", c2 + 1);
    if (comma == std::string_view::npos)
        return false;
    int h = 0, m = 0, s = 0, ms = 0;
    const std::string_view frac = text.substr(comma + 1);
    if (!parse_int(text.substr(0, c1), h) || !parse_int(text.substr(c1 + 1, c2 - c1 - 1), m) ||
        !parse_int(text.substr(c2 + 1, comma - c2 - 1), s) || frac.empty() || frac.size() > 3 ||
        !parse_int(frac, ms))
        return false;
    // Needed because parse_int accepts a minus sign; hours have no upper limit of their own.
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0)
        return false;
    // "1,5" is half a second, as "1,500".
    for (std::size_t i = frac.size(); i < 3; ++i) ms *= 10;
    // "01:02:03,5" gives 3600 + 120 + 3 + 0.5 = 3723.5. `seconds` is left untouched on failure.
    seconds = h * 3600.0 + m * 60.0 + s + ms / 1000.0;
    return true;
}

SubRipResult parse_subrip(std::string_view text, std::string_view source) {
    // Left in place, the mark would make the first index line fail to parse.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::string_view> lines = split_lines(text);
    SubRipResult result;
    const std::string where = source.empty() ? std::string("subtitles") : std::string(source);
    std::size_t i = 0;
    while (i < lines.size()) {
        if (trim(lines[i]).empty()) {
            ++i;
            continue;
        }
        // One block runs to the next blank line.
        const std::size_t first = i;
        std::size_t last = i;
        while (last < lines.size() && !trim(lines[last]).empty()) ++last;
        i = last;

        SubtitleBlock block;
        // The length test comes first so that lines[first + 1] exists. Two lines are enough: a
        // block without text is kept with an empty one.
        const bool ok = last - first >= 2 && parse_int(trim(lines[first]), block.index) &&
                        parse_timing(lines[first + 1], block.start, block.end);
        if (!ok) {
            ++result.skipped;
            Log::warn(where + ": skipped a malformed subtitle block at line " +
                      std::to_string(first + 1) + ": \"" + std::string(trim(lines[first])) + "\"");
            continue;
        }
        for (std::size_t k = first + 2; k < last; ++k) {
            if (k > first + 2)
                block.text += '\n';
            // Text lines keep their leading and trailing blanks; trimming serves only the tests
            // above.
            block.text += lines[k];
        }
        result.blocks.push_back(std::move(block));
    }
    return result;
}

}  // namespace pelumo
