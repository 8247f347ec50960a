/*
 * Reads the pages of a chapter from JSON and turns a page's subtitles into a timeline of
 * characters to light. CaculateWordTimeArray gives each ideograph a moment and a position;
 * SubtitlesMatchText compares those positions with the page text, and RedCharacterText maps one
 * back onto the text with its line breaks. All of them split text with Decode and leave out the
 * same break characters, so a position means the same thing in each; a change to one has to be
 * made in the others.
 */
#include "logic/study/chapters/qlqs/qlqs_data.h"

#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

namespace {

// The code points of UTF-8 text, each with its bytes.
struct CodePoint {
    char32_t value;
    std::string_view bytes;
};

// The views in the result point into `text`, which must outlive them. A byte that cannot start a
// sequence, or a sequence cut off by the end of the text, becomes a one-byte entry, so the loop
// keeps advancing.
std::vector<CodePoint> Decode(std::string_view text) {
    std::vector<CodePoint> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 1;
        if (i + len > text.size())
            len = 1;
        // The mask drops the length bits of the lead byte. For E4 B8 AD, len is 3 and the mask
        // 0x0F, leaving 4; the two following bytes add six bits each, giving 0x138 and then
        // 0x4E2D.
        char32_t v = len == 1 ? c : c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k)
            v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back({v, text.substr(i, len)});
        i += len;
    }
    return out;
}

bool IsLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

}  // namespace

void from_json(const nlohmann::json& j, QlqsChData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "ChType", d.ChType);
    ReadStepField(j, "AlignType", d.AlignType);
    ReadStepField(j, "PicPath", d.PicPath);
    ReadStepField(j, "StrContent", d.StrContent);
    ReadStepField(j, "Voice", d.Voice);
    ReadStepField(j, "Srt", d.Srt);
    ReadStepField(j, "ExtraType", d.ExtraType);
    ReadStepField(j, "ExtraParams", d.ExtraParams);
}

std::vector<QlqsChData> ParseQlqsSteps(const std::string& text) {
    return ParseChapterSteps<QlqsChData>(text);
}

std::string QlqsPageTitle(int chType, const std::string& classTitle) {
    switch (chType) {
        case 1:
            return "写作背景";
        case 2:
            return "作者简介";
        case 3:
            return "主题归纳";
        case 4:
            return "整体赏析";
        case 5:
            return "古诗鉴赏";
        case 6:
            return "歌声回荡";
        default:
            return chType <= 0 ? classTitle : std::string();
    }
}

std::size_t Utf8Length(std::string_view text) {
    return Decode(text).size();
}

// A block from 2 s to 5 s with the text "你好，吗" has three ideographs, so each gets 1 s: ticks 2, 3
// and 4 at positions 0, 1 and 3. The comma takes a position but no time, and the next block starts
// at position 4.
std::vector<PerCharInfo> CaculateWordTimeArray(const std::vector<pelumo::SubtitleBlock>& subs) {
    std::vector<PerCharInfo> out;
    int pos = 0;
    for (const pelumo::SubtitleBlock& block : subs) {
        std::vector<CodePoint> clean;
        for (const CodePoint& cp : Decode(block.text))
            if (!IsLineBreak(cp.value))
                clean.push_back(cp);
        int count = 0;
        for (const CodePoint& cp : clean)
            if (cp.value >= 0x4E00 && cp.value <= 0x9FA5)
                ++count;
        const float span = static_cast<float>(block.end) - static_cast<float>(block.start);
        // A block of punctuation or Latin text only has no ideographs; the test avoids dividing by
        // zero, and the block adds no entries.
        const float each = count > 0 ? span / static_cast<float>(count) : 0.0f;
        int a = 0;
        for (std::size_t j = 0; j < clean.size(); ++j) {
            if (clean[j].value < 0x4E00 || clean[j].value > 0x9FA5)
                continue;
            out.push_back(
                PerCharInfo{each * static_cast<float>(a) + static_cast<float>(block.start),
                            pos + static_cast<int>(j), std::string(clean[j].bytes)});
            ++a;
        }
        // Moves on by every character but line breaks, not just the timed ones, to stay in step
        // with the page text.
        pos += static_cast<int>(clean.size());
    }
    return out;
}

// An empty timeline matches any text, since there is nothing to contradict it.
bool SubtitlesMatchText(std::string_view text, const std::vector<PerCharInfo>& timings) {
    std::vector<std::string_view> chars;
    for (const CodePoint& cp : Decode(text))
        if (!IsLineBreak(cp.value))
            chars.push_back(cp.bytes);
    for (const PerCharInfo& info : timings) {
        if (info.CharIndex < 0 || static_cast<std::size_t>(info.CharIndex) >= chars.size() ||
            chars[static_cast<std::size_t>(info.CharIndex)] != info.CharContent)
            return false;
    }
    return true;
}

// With "春\n眠" and index 1, the break at 1 moves the real position to 2, so 眠 is wrapped in the
// colour tag and the break stays in place. `out` is left untouched when the result is false.
bool RedCharacterText(std::string_view text, int index, std::string& out) {
    const std::vector<CodePoint> cps = Decode(text);
    if (index < 0 || static_cast<std::size_t>(index) >= cps.size())
        return false;
    // The real position: every line break up to it moves it one further.
    std::size_t real = static_cast<std::size_t>(index);
    for (std::size_t i = 0; i <= real && i < cps.size(); ++i)
        if (IsLineBreak(cps[i].value))
            ++real;
    // Skipped breaks can push an index that passed the first test beyond the end.
    if (real >= cps.size())
        return false;
    out.clear();
    for (std::size_t i = 0; i < real; ++i) out += cps[i].bytes;
    out += "<#ed1c24>";
    out += cps[real].bytes;
    out += "</color>";
    for (std::size_t i = real + 1; i < cps.size(); ++i) out += cps[i].bytes;
    return true;
}

}  // namespace Hotfix::Data
