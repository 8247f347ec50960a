/*
 * Lays out a word in character boxes on top of the shared narrated panel. SetWords splits the word
 * into characters kept in wordCharArray, picks a layout by their number and then by the align
 * type, makes it the visible one through ShowOnly and hands the characters to Fill. GetChild has
 * to run first, because Layout looks the boxes up under WordsTf; until then, or when a node is
 * missing, the null checks turn these steps into no-ops.
 */
#include "logic/study/chapters/cyjx/cyjx_panel.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/ui/text.h"
#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::UI {

namespace {

void Activate(pelumo::SceneObject* o, bool on) {
    if (o)
        o->set_active(on);
}

// The whole of `s` as an integer, 0 when it is not one.
int ParseInt(const std::string& s) {
    int v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // The end check turns down trailing text: "12" gives 12, while "12a", an empty string and a
    // number too large for int give 0.
    return ec == std::errc() && ptr == end ? v : 0;
}

}  // namespace

// The scroll time of 0 makes ScrollSeconds fall back to the length of the narration.
CyjxPanel::CyjxPanel(std::string url)
    : NarratedPanel(std::move(url), {kExplainLimit, 0.0f, "Explain/VoicePos"}) {}

void CyjxPanel::GetChild() {
    NarratedPanel::GetChild();
    pelumo::SceneObject* content = GetContentPart();
    WordsTf = pelumo::Ref<pelumo::SceneObject>(content ? content->find("Words") : nullptr);
}

// Hides the layouts until SetWords chooses one.
void CyjxPanel::Init() {
    NarratedPanel::Init();
    ShowOnly(nullptr);
}

pelumo::SceneObject* CyjxPanel::Layout(const std::string& name) const {
    pelumo::SceneObject* words = WordsTf.get();
    return words ? words->find(name) : nullptr;
}

// The rest of the word goes to the second row: 8 characters of type 2 split into 3 and 5.
int CyjxPanel::FirstRowLength(int aligntype) {
    return aligntype == 2 ? 3 : aligntype == 6 ? 4 : 5;
}

pelumo::Vec2 CyjxPanel::Word7Position(const std::string& alignparams) {
    std::vector<std::string> xy;
    // "_" joins the two numbers of a position.
    std::size_t start = 0;
    // Runs one step past the end, so that the piece after the last "_" is stored too: "-300_20"
    // gives "-300" and "20", and an empty string gives one empty piece.
    for (std::size_t i = 0; i <= alignparams.size(); ++i) {
        if (i == alignparams.size() || alignparams[i] == '_') {
            xy.push_back(alignparams.substr(start, i - start));
            start = i + 1;
        }
    }
    // Anything but two pieces takes the default position. Two pieces are used even when one is no
    // number, so "a_20" gives (0, 20).
    if (xy.size() != 2)
        return kWord7Pos;
    return {static_cast<float>(ParseInt(xy[0])), static_cast<float>(ParseInt(xy[1]))};
}

// A null `layout` hides all of kLayouts. The names are compared as text, since equal literals need
// not share an address.
void CyjxPanel::ShowOnly(const char* layout) {
    for (const char* name : kLayouts)
        Activate(Layout(name), layout && std::string_view(name) == layout);
}

// `first` is where this row starts in wordCharArray. With 7 characters and a first row of 3, the
// second row gets first = 3: its boxes 0 to 3 show characters 3 to 6 and its fifth box is hidden.
void CyjxPanel::Fill(pelumo::SceneObject* layout, std::size_t first, std::size_t count) {
    if (!layout)
        return;
    for (std::size_t i = 0; i < layout->child_count(); ++i) {
        pelumo::SceneObject* box = layout->child(i);
        const std::size_t c = first + i;
        const bool shown = i < count && c < wordCharArray.size();
        // Set for hidden boxes as well, because the boxes are reused and may still be on from a
        // longer word.
        box->set_active(shown);
        if (!shown)
            continue;
        if (pelumo::SceneObject* label = box->find("Text"))
            if (auto* t = label->get_component<pelumo::Text>())
                t->set_text(wordCharArray[c]);
    }
}

void CyjxPanel::SetWords(const std::string& words, int aligntype, const std::string& alignparams) {
    wordCharArray = Data::SplitCharacters(words);
    const std::size_t n = wordCharArray.size();
    if (n > static_cast<std::size_t>(kMaxWord)) {
        pelumo::Log::error("没有相关的字数的");
        // Nothing of the step before may stay on screen beside this step's picture.
        ShowOnly(nullptr);
        return;
    }
    // Undoes the shift that an earlier seven-box step gave the explanation; the branch for type 4
    // sets its own position after this.
    if (pelumo::SceneObject* explain = ExplainTf.get())
        explain->rect().set_anchored_position(kExplainPos);
    // Lengths up to 5 are settled before `aligntype` is looked at, so the type matters from 6
    // characters on. An empty word comes here too and leaves the boxes of "Word_4" hidden.
    if (n < 5) {
        ShowOnly("Word_4");
        Fill(Layout("Word_4"), 0, 4);
        return;
    }
    if (n == 5) {
        ShowOnly("Word_5");
        Fill(Layout("Word_5"), 0, 5);
        return;
    }
    if (aligntype == 5) {
        ShowOnly("Word_6");
        Fill(Layout("Word_6"), 0, 6);
        return;
    }
    if (aligntype == 4) {
        ShowOnly("Word_7");
        pelumo::SceneObject* seven = Layout("Word_7");
        Fill(seven, 0, 7);
        if (seven)
            seven->rect().set_anchored_position(Word7Position(alignparams));
        if (pelumo::SceneObject* explain = ExplainTf.get())
            explain->rect().set_anchored_position(kExplainPosBeside7);
        return;
    }
    // Both rows are children of "MultiWords", so showing that parent is enough; Fill then hides
    // the boxes a row does not need.
    ShowOnly("MultiWords");
    const std::size_t k = static_cast<std::size_t>(FirstRowLength(aligntype));
    Fill(Layout("MultiWords/Word_5_1"), 0, k);
    Fill(Layout("MultiWords/Word_5_2"), k, 5);
}

}  // namespace Hotfix::UI
