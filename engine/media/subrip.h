// SubRip (SRT) subtitles: blocks of an index line, a timing line "HH:MM:SS,mmm --> HH:MM:SS,mmm"
// and one or more text lines, separated by blank lines. The reader takes UTF-8 with or without a
// byte-order mark and LF or CRLF line ends; a block that does not parse is skipped with a warning
// naming its first line, and the blocks around it are kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

struct SubtitleBlock {
    int index = 0;
    double start = 0.0;  // seconds
    double end = 0.0;    // seconds
    std::string text;    // the block's lines joined with "\n"
};

struct SubRipResult {
    std::vector<SubtitleBlock> blocks;
    int skipped = 0;  // malformed blocks left out
};

// Parses `text`; `source` names the file in warnings ("" for none).
SubRipResult parse_subrip(std::string_view text, std::string_view source = {});

// "HH:MM:SS,mmm" (a '.' is taken for the ',' too) in seconds; false when it is no such time.
bool parse_subrip_time(std::string_view text, double& seconds);

}  // namespace pelumo
