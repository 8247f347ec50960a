// The step record of the guided-reading chapter (`QlqsChData`: one page of the book) and the
// red-character timing of a page: which character of the text is read at which moment, worked out
// from the page's subtitles, and the page text with that one character shown in red.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/media/subrip.h"

namespace Hotfix::Data {

struct QlqsChData {
    int Index = 0;
    int ChType = 0;
    int AlignType = 0;
    std::string PicPath;
    std::string StrContent;
    std::string Voice;
    std::string Srt;
    std::string ExtraType;
    std::string ExtraParams;
};

void from_json(const nlohmann::json& j, QlqsChData& d);
// The pages of a chapter's JSON (an array of records); throws on text that is no such array.
std::vector<QlqsChData> ParseQlqsSteps(const std::string& text);

// The page title of a `ChType` ("" for none; 0 or below is the class's title, given).
std::string QlqsPageTitle(int chType, const std::string& classTitle);

// One timed character of a page.
struct PerCharInfo {
    float Tick = 0;     // seconds from the start of the narration
    int CharIndex = 0;  // position in the page text, line breaks not counted
    std::string CharContent;
};

// The characters to light, in order: in each block, the ideographs (U+4E00 to U+9FA5) spread
// evenly from the block's start over its length; positions run on across blocks, line breaks
// left out.
std::vector<PerCharInfo> CaculateWordTimeArray(const std::vector<pelumo::SubtitleBlock>& subs);

// The page text with the character at `index` (counted without line breaks) in red; false when
// `index` lies beyond the text.
bool RedCharacterText(std::string_view text, int index, std::string& out);

// Whether every timed character is the character at its place in the page text (line breaks
// not counted): subtitles written for another text do not match.
bool SubtitlesMatchText(std::string_view text, const std::vector<PerCharInfo>& timings);

// Characters (code points) of UTF-8 text.
std::size_t Utf8Length(std::string_view text);

}  // namespace Hotfix::Data
