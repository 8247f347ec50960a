// `CyjxPanel` ("CYJX"): the panel of chapter kind 3, the shared narrated panel (voice button inside
// the explanation) with a word laid out in character boxes under "Content/Words": "Word_4" for
// words of up to 4 characters, "Word_5" for 5, and for 6 to 10 by the step's `AlignType`: 5 the six
// boxes "Word_6", 4 the seven boxes "Word_7" placed by `AlignParams` ("x_y", else (-400, 36)),
// any other the two rows of five "MultiWords/Word_5_1" and "MultiWords/Word_5_2" with 3 (type 2),
// 4 (type 6) or 5 characters in the first row. Each box is a child with a rich text "Text".
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class CyjxPanel : public NarratedPanel {
public:
    static constexpr int kMaxWord = 10;
    static constexpr pelumo::Vec2 kExplainPos{332.0f, -27.0f};
    static constexpr pelumo::Vec2 kExplainPosBeside7{332.0f, 27.0f};
    static constexpr pelumo::Vec2 kWord7Pos{-400.0f, 36.0f};
    static constexpr const char* kLayouts[] = {"Word_4", "Word_5", "Word_6", "Word_7",
                                               "MultiWords"};

    explicit CyjxPanel(std::string url);

    void GetChild() override;
    void Init() override;

    // Lays out `words` (its characters) in the boxes of the layout its length and `aligntype`
    // choose. A word of more than 10 characters hides every layout, with an error in the log.
    void SetWords(const std::string& words, int aligntype, const std::string& alignparams);
    // The layout `name` of kLayouts ("MultiWords/Word_5_1" for a row), or null.
    pelumo::SceneObject* Layout(const std::string& name) const;
    // The first row's length of the two-row layout for `aligntype`.
    static int FirstRowLength(int aligntype);
    // The position of "Word_7" that `alignparams` gives.
    static pelumo::Vec2 Word7Position(const std::string& alignparams);

    pelumo::Ref<pelumo::SceneObject> WordsTf;
    std::vector<std::string> wordCharArray;

private:
    void ShowOnly(const char* layout);
    // Box i of `layout` shows character `first + i` while there is one, and is hidden beyond it;
    // boxes from `count` on are hidden.
    void Fill(pelumo::SceneObject* layout, std::size_t first, std::size_t count);
};

}  // namespace Hotfix::UI
