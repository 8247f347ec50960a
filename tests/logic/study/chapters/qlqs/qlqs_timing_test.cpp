// The guided-reading page: when each character turns red (five characters of a 1.0-3.0 s block
// at 1.0, 1.4, 1.8, 2.2 and 2.6 s), punctuation and line breaks never lit and never shifting the
// highlight, subtitles that belong to another text, the 75/76-character rule, the "T1" voice
// position, and the page view lighting one character a frame on the simulated clock.
#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/study/chapters/qlqs/qlqs_content_view.h"
#include "logic/study/chapters/qlqs/qlqs_data.h"

namespace {

using Hotfix::Data::CaculateWordTimeArray;
using Hotfix::Data::RedCharacterText;
using pelumo::SubtitleBlock;

// The block's 2 s are shared equally, 0.4 s a character, and each tick is the start of its share.
// The last character therefore lights at 2.6 s, not at the block's end. CharIndex counts
// characters from 0, not bytes.
TEST(QlqsTiming, FiveCharactersOfATwoSecondBlock) {
    const auto t = CaculateWordTimeArray({SubtitleBlock{1, 1.0, 3.0, "床前明月光"}});
    ASSERT_EQ(t.size(), 5u);
    const float want[] = {1.0f, 1.4f, 1.8f, 2.2f, 2.6f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(t[i].Tick, want[i], 1e-5f) << i;
        EXPECT_EQ(t[i].CharIndex, static_cast<int>(i));
    }
    EXPECT_EQ(t[4].CharContent, "光");
}

// Two counts run side by side here: time is shared among the ideographs alone, while CharIndex
// also counts punctuation but no line breaks.
TEST(QlqsTiming, PunctuationAndLineBreaksAreNeverLitNorShiftTheHighlight) {
    const std::string page = "床前明月光，\n疑是地上霜。";
    const auto t = CaculateWordTimeArray({SubtitleBlock{1, 0.0, 1.2, "床前明月光，"},
                                          SubtitleBlock{2, 1.2, 2.2, "疑是\r\n地上霜。"}});
    ASSERT_EQ(t.size(), 10u) << "only the ideographs";
    // Five shares of 1.2 s are 0.24 s each, so the fifth starts at 0.96 s; counting the comma
    // would give 0.8 s.
    EXPECT_NEAR(t[4].Tick, 0.96f, 1e-5f) << "the comma takes no time share";
    EXPECT_EQ(t[5].CharIndex, 6) << "after the five characters and the comma";
    EXPECT_EQ(t[5].CharContent, "疑");
    // The block breaks its line where the page does not, yet the third character of the second
    // line is still 8: five characters, a comma and two more come before it.
    EXPECT_EQ(t[7].CharIndex, 8) << "the block's own line break is not counted";
    EXPECT_TRUE(Hotfix::Data::SubtitlesMatchText(page, t));
    // Each lit character is the right one in the shown text, across the page's line break.
    for (const auto& info : t) {
        std::string red;
        // The result is false when the index has no character in the text, so it is checked before
        // the coloured text is used.
        ASSERT_TRUE(RedCharacterText(page, info.CharIndex, red));
        EXPECT_NE(red.find("<#ed1c24>" + info.CharContent + "</color>"), std::string::npos)
            << info.CharContent;
    }
    std::string red;
    // Index 6 skips the page's line break and lands on the first character after it.
    ASSERT_TRUE(RedCharacterText(page, 6, red));
    EXPECT_EQ(red, "床前明月光，\n<#ed1c24>疑</color>是地上霜。");
    // The page has 12 characters without its line break, so 14 is out of range even if the break
    // were counted.
    EXPECT_FALSE(RedCharacterText(page, 14, red)) << "beyond the text";
}

// The first pair has equal lengths but different characters. In the second the text matches as far
// as it goes, but the third subtitle character has no place in it.
TEST(QlqsTiming, SubtitlesOfAnotherTextDoNotMatch) {
    const auto t = CaculateWordTimeArray({SubtitleBlock{1, 0.0, 1.0, "春眠不觉晓"}});
    EXPECT_FALSE(Hotfix::Data::SubtitlesMatchText("床前明月光", t));
    EXPECT_FALSE(Hotfix::Data::SubtitlesMatchText(
        "床前", CaculateWordTimeArray({SubtitleBlock{1, 0, 1, "床前明"}})));
    EXPECT_TRUE(CaculateWordTimeArray({}).empty());
}

// Fields absent from a step keep empty defaults, as the second page shows. Page titles take the
// given title for index 0 and below, a fixed one for the later pages checked here, and an empty
// string at 7, past the last of them. Malformed JSON throws instead of giving an empty list.
TEST(QlqsData, ReadsThePagesAndTheirTitles) {
    const auto pages = Hotfix::Data::ParseQlqsSteps(R"([{"Index":1,"ChType":2,"AlignType":1,
        "PicPath":"p","StrContent":"床前","Voice":"a|b","Srt":"s","ExtraType":"T1",
        "ExtraParams":"v|120_-40"}, {"Index":2}])");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].ChType, 2);
    EXPECT_EQ(pages[0].ExtraParams, "v|120_-40");
    EXPECT_EQ(pages[1].StrContent, "");
    EXPECT_EQ(Hotfix::Data::QlqsPageTitle(0, "静夜思"), "静夜思");
    EXPECT_EQ(Hotfix::Data::QlqsPageTitle(-3, "静夜思"), "静夜思");
    EXPECT_EQ(Hotfix::Data::QlqsPageTitle(2, "静夜思"), "作者简介");
    EXPECT_EQ(Hotfix::Data::QlqsPageTitle(6, "x"), "歌声回荡");
    EXPECT_EQ(Hotfix::Data::QlqsPageTitle(7, "x"), "");
    EXPECT_THROW(Hotfix::Data::ParseQlqsSteps("{"), std::exception);
}

// The page view on a small copy of the page's elements.
class QlqsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pelumo::register_controls(); }
    // The view is built on the instantiated elements and initialised before the hook is added,
    // since the hook calls its Update on each frame from then on.
    void SetUp() override {
        pelumo::SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<pelumo::Canvas>();
        auto t = pelumo::Template::parse(R"({"name": "Content", "children": [
            {"name": "Title", "components": [{"type": "Text"}]},
            {"name": "Index", "components": [{"type": "Text"}]},
            {"name": "Pic", "components": [{"type": "Image"}]},
            {"name": "SingleText", "rect": {"size": [800, 400]}, "components": [{"type": "Text"}]},
            {"name": "ScrollTxt", "rect": {"size": [800, 400]},
             "components": [{"type": "ScrollArea", "content": "Viewport/Content"},
                            {"type": "ScrollRectAutoScroll"}],
             "children": [{"name": "Viewport", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
               "children": [{"name": "Content", "children": [
                 {"name": "Text", "components": [{"type": "Text"}]}]}]}]},
            {"name": "TextClick", "components": [{"type": "Image"}, {"type": "Button"}]},
            {"name": "VoiceArea", "children": [{"name": "VoicePos"}, {"name": "MultiVoices"}]},
            {"name": "Words", "children": [{"name": "Word"}]},
            {"name": "WordBlack"}]})",
                                         "Content");
        ASSERT_NE(t, nullptr);
        view = std::make_unique<Hotfix::UI::QlqsContentView>(t->instantiate(scene, canvas));
        view->Init();
        loop.add_hook(pelumo::FramePhase::Update, [this] { view->Update(); });
    }
    // Declaration order matters: the view is destroyed before the scene that holds its elements,
    // and the scene before the loop it points to.
    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    std::unique_ptr<Hotfix::UI::QlqsContentView> view;
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
};

// Fifteen times five characters make 75, the most that stays in the single text. The first
// argument sets the alignment: 0 justified, 1 centred, -1 leaves it as it was.
TEST_F(QlqsPage, SeventyFiveCharactersStayOnePageSeventySixScroll) {
    std::string text75;
    for (int i = 0; i < 15; ++i) text75 += "床前明月光";
    view->UpdateArticleText(0, text75);
    EXPECT_TRUE(view->singleText->active_self());
    EXPECT_FALSE(view->scrollTxt->active_self());
    EXPECT_EQ(view->curUserText->alignment(), pelumo::Text::Alignment::Justified);
    // The full stop counts towards the length, although punctuation is never lit.
    view->UpdateArticleText(1, text75 + "。");
    EXPECT_FALSE(view->singleText->active_self());
    EXPECT_TRUE(view->scrollTxt->active_self());
    // curUserText moves to the Text inside the scroll area, so later highlighting changes the
    // element that is on screen.
    EXPECT_EQ(view->curUserText.get(),
              view->scrollTxt->find("Viewport/Content/Text")->get_component<pelumo::Text>());
    EXPECT_EQ(view->curUserText->alignment(), pelumo::Text::Alignment::Center);
    // This text scrolls as well, so it reuses the element centred by the call before.
    view->UpdateArticleText(-1, text75 + "。");
    EXPECT_EQ(view->curUserText->alignment(), pelumo::Text::Alignment::Center)
        << "-1 keeps the alignment";
}

TEST_F(QlqsPage, LightsOneCharacterAtATimeOnTheClock) {
    const std::string page = "床前明月光，\n疑是地上霜。";
    view->UpdateReadArticle(
        0, page,
        {SubtitleBlock{1, 1.0, 3.0, "床前明月光，"}, SubtitleBlock{2, 3.0, 5.0, "疑是地上霜。"}},
        "1/3", {}, nullptr);
    EXPECT_EQ(view->indexText->text(), "1/3");
    // No narration plays here, so the test starts the highlight by hand: the ticks come from the
    // subtitles that UpdateReadArticle stored, the clock goes to zero, and bShow lets Update run.
    // The list and the clock are set before the flag.
    view->wordshowList = CaculateWordTimeArray(view->curSubs);
    view->caculateTime = 0;
    view->bShow = true;
    std::vector<std::pair<double, std::string>> lit;
    std::string last = view->curUserText->text();
    // 300 frames are 6 s, enough for the last character at 4.6 s, and they keep the test from
    // hanging if bShow is never cleared.
    for (int i = 0; i < 300 && view->bShow; ++i) {
        loop.run_frame();
        // Changes alone are recorded, with the view's own time, so ten entries mean ten separate
        // highlights and no extra change back to plain text.
        if (view->curUserText->text() != last) {
            last = view->curUserText->text();
            lit.emplace_back(view->caculateTime, last);
        }
    }
    ASSERT_EQ(lit.size(), 10u);
    // A tick is noticed on a frame, so it may be one step of 0.02 s late; the last thousandth is
    // for rounding.
    EXPECT_NEAR(lit[0].first, 1.0, 0.021);
    EXPECT_NEAR(lit[1].first, 1.4, 0.021);
    EXPECT_NEAR(lit[4].first, 2.6, 0.021);
    // The second block starts its own shares at 3.0 s, and its first character follows the comma
    // and the line break.
    EXPECT_NEAR(lit[5].first, 3.0, 0.021);
    EXPECT_EQ(lit[5].second, "床前明月光，\n<#ed1c24>疑</color>是地上霜。");
    for (const auto& [t, text] : lit) EXPECT_EQ(text.find("<#ed1c24>") == std::string::npos, false);
    EXPECT_FALSE(view->bShow);
}

TEST_F(QlqsPage, ExtraVoicePositionFromItsParameters) {
    view->SetExtraVoicePos("120", "-40");
    EXPECT_EQ(view->extraVoicePos->rect().anchored_position(), pelumo::Vec2(120, -40));
    // One value that is not a number rejects the pair: the marker keeps its earlier position even
    // though the other value is valid, and the log says so.
    view->SetExtraVoicePos("x", "1");
    EXPECT_EQ(view->extraVoicePos->rect().anchored_position(), pelumo::Vec2(120, -40));
    EXPECT_TRUE(log->contains("额外语音位置"));
}

}  // namespace
