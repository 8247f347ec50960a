// The narrated chapter kinds on the sample course: each kind's chapter from its start part (its
// own start sound first) through every step to the end part and its stars, the step picture,
// narration and explanation from the chapter's data, the voice button's place; the word layouts
// of kind 3 on its real template, with the more-than-ten-characters mend; the alignment of kind
// 9's short explanations.
#include <cstdio>
#include <typeinfo>

#include "logic/study/chapters/cyjx/cyjx_controller.h"
#include "logic/study/chapters/gyyw/gyyw_controller.h"
#include "logic/study/chapters/jylj/jylj_controller.h"
#include "logic/study/chapters/kthd/kthd_controller.h"
#include "logic/study/chapters/sgjs/sgjs_controller.h"
#include "logic/study/study_fixture.h"

namespace study_test {
namespace {

using Hotfix::Manager::ChapterController;
using Hotfix::UI::CyjxPanel;
using Hotfix::UI::NarratedPanel;
namespace StudyStatus = Hotfix::Data::StudyStatus;

// Runs a chapter of whichever class a test asks for. Running() and Panel() follow
// launch.runningChapter, so they change with every start, and pointers taken from them belong to
// that one run.
class Narrated : public StudyFixture {
protected:
    // Class `id` started, its chapters before `chapter` done, then `chapter` chosen from the list.
    void StartChapter(int id, int chapter) {
        // The records are built from the course itself, so their number, order and ChType match
        // the class being opened.
        const auto kinds = KindsOf(id);
        std::string chapters = "[";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // For chapter = 1 in a class of four the statuses become 2, 1, 0, 0: done, open,
            // locked. Only the done ones carry three stars.
            const int status = static_cast<int>(i) < chapter    ? 2
                               : static_cast<int>(i) == chapter ? 1
                                                                : 0;
            char one[128];
            // The comma goes in front of every entry but the first, which keeps the array valid
            // JSON without trimming the end.
            std::snprintf(one, sizeof one,
                          R"(%s{"ChType":%d,"StarNum":%d,"Status":%d,"StepIndex":0})", i ? "," : "",
                          kinds[i], status == 2 ? 3 : 0, status);
            chapters += one;
        }
        chapters += "]";
        // One test opens several classes in turn on the same data, so the locally stored entries
        // are blanked before the new records go in.
        for (int c = 1001; c <= 1006; ++c) data.SetLocalPrefs(std::to_string(c) + "_info", "");
        std::vector<Hotfix::Data::ClassRecord_Net> list;
        // Classes before `id` are given as finished and later ones as untouched; only the class
        // under test carries a chapter list.
        for (int c = 1001; c <= 1006; ++c)
            list.push_back({"u", c,
                            c < id    ? 2
                            : c == id ? StudyStatus::Started
                                      : 0,
                            0, c == id ? chapters : ""});
        data.UpdateAllClassRecords(list);
        launch.StartClass(id);
        ASSERT_TRUE(RunUntil([&] { return ListShown(); })) << "the chapter list of " << id;
        launch.OnPlayerClickChapter(chapter);
        // Panel() stays null until a chapter with a narrated panel is running, so it is tested
        // before its content part is read.
        ASSERT_TRUE(RunUntil([&] { return Panel() && Active(Panel()->ContentPart.get()); }))
            << "the content part of chapter " << chapter << " of " << id;
    }
    // The kind codes of the chapters of class `id` in the sample course.
    static std::vector<int> KindsOf(int id) {
        // Reads the course files in the source tree directly, which gives expectations independent
        // of the loader under test.
        const fs::path dir =
            fs::path(PELUMO_SOURCE_DIR) / "content/course" / ("class_" + std::to_string(id));
        const auto info =
            nlohmann::json::parse(ReadText(dir / (std::to_string(id) + ".data.json")));
        std::vector<int> kinds;
        // `info` is const, and operator[] on a const json object requires the key to exist; a
        // renamed field is not turned into an empty list.
        for (const auto& ref : info["fields"]["ClassCharpterList"]) {
            const auto ch = nlohmann::json::parse(
                ReadText(dir / (ref["address"].get<std::string>() + ".data.json")));
            kinds.push_back(ch["fields"]["Ch_Type"].get<int>());
        }
        return kinds;
    }
    ChapterController* Running() const { return launch.runningChapter; }
    // Gives null both when no chapter runs and when the running one has a panel of another type,
    // so callers have to check it.
    NarratedPanel* Panel() const {
        return Running() ? dynamic_cast<NarratedPanel*>(Running()->mainPanel) : nullptr;
    }
    // A playing voice button hides its button object, so a hidden button means that narration is
    // running. Without a panel or button the answer is false.
    bool Narrating() const {
        return Panel() && Panel()->VoiceBtn && Panel()->VoiceBtn->voiceBtn() &&
               !Panel()->VoiceBtn->voiceBtn()->object().active_self();
    }
};

TEST_F(Narrated, EveryKindPlaysFromItsStartSoundThroughItsStepsToItsStars) {
    // What differs between the kinds. explainKey is the field of the step data that holds the
    // explanation: kind 9 keeps it in "Content", the others here in "Explain". voiceParent is the
    // object the voice button is placed under.
    struct Case {
        int classID, chapter, kind;
        const char* controller;
        const char* sound;
        const char* voiceParent;
        const char* explainKey;
    } cases[] = {
        {1005, 1, 7, "JyljController", "3008", "Content", "Explain"},
        {1004, 1, 10, "KthdController", "3010", "Content", "Explain"},
        {1006, 1, 8, "GyywController", "3007", "Explain", "Explain"},
        {1003, 1, 9, "SgjsController", "3006", "Content", "Content"},
        {1002, 1, 3, "CyjxController", "3003", "Explain", "Explain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        // Without this the log would still hold the lines of the kinds before, and the sound check
        // could be met by an earlier round.
        log->clear();
        StartChapter(c.classID, c.chapter);
        ChapterController* ch = Running();
        ASSERT_NE(ch, nullptr);
        // The text of typeid names depends on the compiler and may be mangled, so the class name
        // is searched for inside it and not compared as a whole.
        EXPECT_NE(std::string(typeid(*ch).name()).find(c.controller), std::string::npos);
        EXPECT_TRUE(log->contains(c.sound)) << "its start sound played before the content";
        NarratedPanel* p = Panel();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->VoiceBtn->transform()->parent()->name(), c.voiceParent);
        ASSERT_NE(p->HuliView, nullptr);
        EXPECT_NE(p->HuliView->GetSkeleton(), nullptr) << "the fox is a skeleton";
        // File names count chapters from one: chapter 1 of class 1005 has its steps in
        // 1005_2_data.json.
        const std::string address = std::to_string(c.classID) + "_" + std::to_string(c.chapter + 1);
        const auto steps = nlohmann::json::parse(
            ReadText(fs::path(PELUMO_SOURCE_DIR) / "content/course" /
                     ("class_" + std::to_string(c.classID)) / (address + "_data.json")));
        ASSERT_EQ(ch->chDataList.size(), steps.size());
        bool sawShort = false, sawLong = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(ch->curChapterIndex, static_cast<int>(i));
            EXPECT_EQ(p->Pic->sprite_name(), steps[i]["Pic"].get<std::string>());
            EXPECT_NE(p->Pic->sprite(), nullptr);
            const std::string explain = steps[i][c.explainKey].get<std::string>();
            ASSERT_NE(p->ExplainText(), nullptr);
            EXPECT_EQ(p->ExplainText()->text(), explain);
            // The limit is exclusive: a length of 40 still uses the short text, 41 scrolls.
            const bool scrolls = Hotfix::Data::ExplainLength(explain) > 40;
            EXPECT_EQ(p->ExplainScrolls(), scrolls);
            (scrolls ? sawLong : sawShort) = true;
            EXPECT_GT(p->cacheVoiceLength, 0.5f) << "the narration is cached";
            EXPECT_TRUE(Narrating());
            // Every step is heard to its end but the last, which is skipped.
            if (i + 1 < steps.size()) {
                // Waiting for the finished flag makes the following OnClickForward an ordinary
                // move. On the last step the flag is not awaited, so that click counts as the one
                // skip and costs one star.
                ASSERT_TRUE(
                    RunUntil([&] { return ch->studyFlag == ChapterController::kFinished; }));
                EXPECT_FALSE(Narrating());
            }
            p->OnClickForward();
        }
        // Guards the test itself: if the course texts were edited to be all short or all long, one
        // branch of the scroll rule would go unchecked.
        EXPECT_TRUE(sawShort && sawLong) << "explanations both short and long";
        ASSERT_TRUE(Active(p->EndPart.get()));
        EXPECT_EQ(Info(c.classID)->ChapterList->at(c.chapter).StarNum, 2) << "one step skipped";
        EXPECT_EQ(Info(c.classID)->ChapterList->at(c.chapter).Status, 2);
        // Closes the chapter before the next class is opened; `ch` and `p` must not be used after
        // this.
        launch.Clear();
        Frames(2);
    }
}

// The word layouts of kind 3 on the panel of the sample chapter.
TEST_F(Narrated, WordLayoutsFollowTheLengthAndAlignType) {
    StartChapter(1002, 1);
    auto* p = dynamic_cast<CyjxPanel*>(Panel());
    ASSERT_NE(p, nullptr);
    // What each box of a layout shows: its character, or "-" when hidden.
    auto boxes = [&](const std::string& layout) {
        // "off" is kept apart from a row of dashes: the first means the layout is missing or
        // hidden, the second that it is shown with empty boxes. "春晓" in the four boxes of Word_4
        // reads "春晓--".
        std::string out;
        pelumo::SceneObject* l = p->Layout(layout);
        if (!l || !l->active_in_hierarchy())
            return std::string("off");
        for (std::size_t i = 0; i < l->child_count(); ++i) {
            pelumo::SceneObject* box = l->child(i);
            out +=
                box->active_self() ? box->find("Text")->get_component<pelumo::Text>()->text() : "-";
        }
        return out;
    };
    auto pos = [](pelumo::SceneObject* o) { return o->rect().anchored_position(); };
    struct Case {
        const char* word;
        // Decides where the length alone does not. Six characters take Word_6 with 5 but Word_7
        // with 4, and eight characters split 3 + 5 with 2, 4 + 4 with 6 and 5 + 3 with 0.
        int aligntype;
        // An "x_y" position for Word_7; when it is empty the layout sits at its default place,
        // -400, 36.
        const char* params;
        const char* layout;
        const char* shows;
        const char* row2;
    } cases[] = {
        {"春晓", 0, "", "Word_4", "春晓--", ""},
        {"鸟语花香", 3, "", "Word_4", "鸟语花香", ""},
        {"处处闻啼鸟", 2, "", "Word_5", "处处闻啼鸟", ""},
        {"首孝悌次谨信", 5, "", "Word_6", "首孝悌次谨信", ""},
        {"一年之计在于春", 4, "", "Word_7", "一年之计在于春", ""},
        {"泛爱众而亲仁", 4, "-380_60", "Word_7", "泛爱众而亲仁-", ""},
        {"三人行必有我师焉", 2, "", "MultiWords/Word_5_1", "三人行--", "必有我师焉"},
        {"三人行必有我师焉", 6, "", "MultiWords/Word_5_1", "三人行必-", "有我师焉-"},
        {"三人行必有我师焉", 0, "", "MultiWords/Word_5_1", "三人行必有", "我师焉--"},
        {"少壮不努力老大徒伤悲", 1, "", "MultiWords/Word_5_1", "少壮不努力", "老大徒伤悲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + std::string(" / ") + std::to_string(c.aligntype));
        p->SetWords(c.word, c.aligntype, c.params);
        EXPECT_EQ(boxes(c.layout), c.shows);
        if (*c.row2) {
            EXPECT_EQ(boxes("MultiWords/Word_5_2"), c.row2);
        }
        // A word on two rows also has to count as one, although both of its rows are visible. A
        // layout left over from the case before would make this 2.
        int shown = 0;
        for (const char* l : CyjxPanel::kLayouts) shown += Active(p->Layout(l)) ? 1 : 0;
        EXPECT_EQ(shown, 1) << "one layout at a time";
        // Only Word_7 shifts the explanation, from y = -27 to 27. The cases after it check that
        // the shift is undone again.
        const bool seven = std::string(c.layout) == "Word_7";
        const pelumo::Vec2 e = pos(p->ExplainTf.get());
        EXPECT_EQ(e.x, 332.0f);
        EXPECT_EQ(e.y, seven ? 27.0f : -27.0f);
        if (seven) {
            const pelumo::Vec2 w = pos(p->Layout("Word_7"));
            EXPECT_EQ(w.x, *c.params ? -380.0f : -400.0f);
            EXPECT_EQ(w.y, *c.params ? 60.0f : 36.0f);
        }
    }
    // "x_y" that does not parse gives 0; anything but two parts the default place.
    EXPECT_EQ(CyjxPanel::Word7Position("a_12").x, 0.0f);
    EXPECT_EQ(CyjxPanel::Word7Position("a_12").y, 12.0f);
    EXPECT_EQ(CyjxPanel::Word7Position("1_2_3").x, -400.0f);
    EXPECT_EQ(CyjxPanel::Word7Position("15").y, 36.0f);
    // More than ten characters: the line, and no word of the step before is left on screen.
    p->SetWords("一年之计在于春", 4, "");
    // The valid word before leaves Word_7 on screen, so there is something to hide, and clearing
    // the log ties the message to the eleven-character word that follows.
    log->clear();
    p->SetWords("少壮不努力老大徒伤悲啊", 2, "");
    EXPECT_TRUE(log->contains("没有相关的字数的"));
    for (const char* l : CyjxPanel::kLayouts) EXPECT_FALSE(Active(p->Layout(l))) << l;
}

// Here the raw text is counted, tags and punctuation included, unlike the scroll rule, which
// leaves colour tags out. The tagged case has 9 + 2 + 8 + 3 = 22 characters and is justified,
// though only five are seen.
TEST_F(Narrated, KindNineCentresShortTextsBelowThirteenCharactersAndJustifiesTheRest) {
    StartChapter(1003, 1);
    NarratedPanel* p = Panel();
    ASSERT_NE(p, nullptr);
    using Align = pelumo::Text::Alignment;
    struct Case {
        const char* text;
        Align align;
    } cases[] = {
        {"鹅，鹅，鹅，曲项向天歌。", Align::Center},        // 12
        {"鹅，鹅，鹅，曲项向天歌。啊", Align::Justified},   // 13
        {"<#ed1c24>白毛</color>浮绿水", Align::Justified},  // 5 shown, but 24 with its tags
        {"红掌拨清波", Align::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        p->SetExplain(c.text);
        // The alignment is read from the short text, which is the one in use only while the
        // explanation does not scroll.
        ASSERT_FALSE(p->ExplainScrolls());
        EXPECT_EQ(p->ShortText()->alignment(), c.align);
    }
}

}  // namespace
}  // namespace study_test
