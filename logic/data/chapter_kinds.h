// The chapter kinds: each kind code (a chapter container's `Ch_Type`, a chapter record's
// `ChType`) with its controller, its panel's url, the icon sprite the chapter list shows and the
// name of its step record.
#pragma once

#include <array>
#include <string_view>

namespace Hotfix::Data {

struct ChapterKind {
    int code;
    std::string_view controller;
    std::string_view panelUrl;
    std::string_view iconSprite;
    std::string_view stepRecord;
};

inline constexpr std::array<ChapterKind, 10> kChapterKinds{{
    {1, "QlqsController", "QLQC", "QLQS", "QlqsChData"},
    {2, "RSHZController", "RSHZ", "RSHZ", "RshzChData"},
    {3, "CyjxController", "CYJX", "CYJX", "CyjxData"},
    {4, "ZsyxController", "ZSYX", "ZSYX", "ZsyxData"},
    {5, "CkczController", "CKCZ", "CKCZ", "CkczData"},
    {6, "CyjxPlusController", "CYJXPlus", "CYJX", "CyjxPlusData"},
    {7, "JyljController", "JYLJ", "JYLJ", "JyljData"},
    {8, "GyywController", "GYYW", "GYYW", "GyywData"},
    {9, "SgjsController", "SGJS", "GSJS", "SgjsData"},
    {10, "KthdController", "KTHD", "KTHD", "KthdData"},
}};

// The kind of a code, or null for a code outside 1..10.
constexpr const ChapterKind* FindChapterKind(int code) {
    for (const auto& k : kChapterKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

}  // namespace Hotfix::Data
