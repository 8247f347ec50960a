// The shared panel of the narrated chapter kinds on a small copy of its elements, with clips made
// in the test: the explanation's length rule with the colour tags left out (40 characters for the
// plain kinds, 80 with a fixed scroll time), the scroll over the narration's length, the
// narration finishing the step, and the voice button replaying both.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/media/media_components.h"
#include "engine/media/scroll_rect_auto_scroll.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/scroll_area.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapters/narrated/narrated_panel.h"
#include "logic/study/chapters/narrated/narrated_text.h"

namespace {

using Hotfix::Manager::AudioManager;
using Hotfix::UI::NarratedPanel;
using Clip = AudioManager::Clip;

// Builds a WAV file in memory, mono and 16 bits at 44100 Hz, and decodes it, so a test gets a clip
// of known length without an asset. Adding 0.5 before the cast rounds to the nearest sample; 0.5 s
// gives 22050 samples and 44100 data bytes.
Clip Silence(const std::string& name, double seconds) {
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * 44100 + 0.5);
    const std::uint32_t data = samples * 2;
    std::string b;
    // Both helpers append the value's bytes as they lie in memory, which matches WAV's
    // little-endian fields just on a little-endian host.
    auto u32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    b += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    u32(36 + data);
    b += "WAVEfmt ";
    // A PCM format chunk has a 16-byte body: format 1, one channel, the sample rate, bytes per
    // second, bytes per sample frame, bits per sample. The fields must stay in this order.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(data);
    b.append(data, '\0');
    return pelumo::AudioClip::from_bytes(
        std::span(reinterpret_cast<const std::byte*>(b.data()), b.size()), name);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// There are two "VoicePos" branches, one directly under "Content" and one inside "Explain", so a
// test can tell which one the panel's options picked. The scrolling text has a content fitter that
// takes the text's preferred height, which lets long text outgrow the 300-high viewport.
constexpr const char* kPanel = R"({"name": "Narrated", "children": [
  {"name": "Start"}, {"name": "End", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
  {"name": "Content", "children": [
    {"name": "Pic", "components": [{"type": "Image"}]},
    {"name": "Explain", "rect": {"size": [800, 300]}, "children": [
      {"name": "Text", "rect": {"size": [800, 300]}, "components": [{"type": "Text"}]},
      {"name": "ScrollTxt", "rect": {"size": [800, 300]},
       "components": [{"type": "ScrollArea", "content": "Viewport/Content"}, {"type": "ScrollRectAutoScroll"}],
       "children": [{"name": "Viewport", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
         "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 100]},
           "components": [{"type": "VerticalLayoutGroup"}, {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
           "children": [{"name": "Text", "components": [{"type": "Text", "fontSize": 48}]}]}]}]},
      {"name": "VoicePos", "children": [{"name": "VoiceBtn", "components": [{"type": "Image"}, {"type": "Button"}]},
                                        {"name": "VoiceAni"}]}]},
    {"name": "VoicePos", "children": [{"name": "VoiceBtn", "components": [{"type": "Image"}, {"type": "Button"}]},
                                      {"name": "VoiceAni"}]}]}]})";

class NarratedPanelTest : public ::testing::Test {
protected:
    // The component types named in the template have to be registered before it is instantiated,
    // and once for the suite is enough.
    static void SetUpTestSuite() {
        pelumo::register_controls();
        pelumo::register_media_components();
        pelumo::register_skeleton_components();
    }

    // The services are installed before the audio manager gets its clip source, and the sound pool
    // is headless, so playback needs no audio device.
    void SetUp() override {
        pelumo::SoundPoolOptions pool_options;
        pool_options.headless = true;
        pool = std::make_unique<pelumo::SoundPool>(pool_options);
        pelumo::Services services;
        services.loop = &loop;
        services.sound = pool.get();
        pelumo::Services::install(services);
        // This hook is the fixture's one call to the manager's Update, so the manager moves on
        // just when a test runs frames.
        loop.add_hook(pelumo::FramePhase::Update, [] { AudioManager::instance()->Update(); });
        clips["v1"] = Silence("v1", 1.0);
        clips["v2"] = Silence("v2", 0.5);
        // Both ways of asking for a clip end in Find, and the callback one answers within the
        // call. As the map is searched at each request, a test can still replace a clip after
        // SetUp.
        AudioManager::instance()->SetClipSource(
            {[this](const std::string& key, bool, HotCallback<Clip> done) { done(Find(key)); },
             [this](const std::string& key) { return Find(key); }});
        canvas = scene.create_object("Canvas");
        canvas->add_component<pelumo::Canvas>();
    }

    // Sounds stop while the panel and the services still exist. The clip source captures this
    // fixture, so it is emptied before the fixture goes away.
    void TearDown() override {
        AudioManager::instance()->StopSoundArray(false);
        AudioManager::instance()->StopAllPlayingSound(false);
        AudioManager::instance()->SetClipSource({});
        panel.reset();
        pelumo::Services::clear();
    }

    // Builds the panel in the order the tests rely on: scene object, Init, the finish callback,
    // then the content part. The new panel replaces the one held in the fixture, so an earlier
    // returned reference must not be used afterwards.
    NarratedPanel& Make(NarratedPanel::Options options = {}) {
        auto t = pelumo::Template::parse(kPanel, "Narrated");
        EXPECT_NE(t, nullptr);
        panel = std::make_shared<NarratedPanel>("Narrated", std::move(options));
        panel->SetSceneObject(t->instantiate(scene, canvas), canvas);
        panel->Init();
        panel->OnFinishCurrentStep = [this] { ++finished; };
        panel->SetContentActive();
        return *panel;
    }

    // An unknown key gives a null clip, which is how the tests stand in for a recording that
    // cannot be loaded.
    Clip Find(const std::string& key) {
        auto it = clips.find(key);
        return it == clips.end() ? nullptr : it->second;
    }
    // Runs whole frames of 0.02 s, the step the loop is built with; the two must stay equal.
    // Rounding keeps 1.4 s at 70 frames even if the division lands just below.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / 0.02 + 0.5); ++i) loop.run_frame();
    }
    // Reads the state from the screen: the voice button is hidden while its narration plays.
    bool Playing() const {
        return panel->VoiceBtn && !panel->VoiceBtn->voiceBtn()->object().active_self();
    }

    // The scene takes the loop's address, so the loop is declared first and destroyed after it.
    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    std::unique_ptr<pelumo::SoundPool> pool;
    std::map<std::string, Clip> clips;
    pelumo::SceneObject* canvas = nullptr;
    std::shared_ptr<NarratedPanel> panel;
    int finished = 0;
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
};

TEST(NarratedText, ColourTagsDoNotCountAndWordsSplitByCharacter) {
    EXPECT_EQ(Hotfix::Data::StripExplainTags("春<#ed1c24>眠</color>不觉晓"), "春眠不觉晓");
    // A closing tag with no opening one is dropped too, leaving two and three characters.
    EXPECT_EQ(Hotfix::Data::ExplainLength("<#ed1c24>春眠</color>不觉晓</color>"), 5u);
    // Only the content's red tag is left out; other text in angle brackets counts.
    EXPECT_EQ(Hotfix::Data::ExplainLength("<b>春</b>"), 8u);
    EXPECT_EQ(Hotfix::Data::SplitCharacters("千里之行a"),
              (std::vector<std::string>{"千", "里", "之", "行", "a"}));
    // A cut sequence at the end stays one (short) character rather than running past the text.
    EXPECT_EQ(Hotfix::Data::SplitCharacters(std::string("春\xE7\x9C", 5)).size(), 2u);
}

// The limit is inclusive: 40 characters stay in the short text, and one more full stop makes the
// text scroll. The same holds at 80, with tags or without.
TEST_F(NarratedPanelTest, TheLengthRuleLeavesTheColourTagsOut) {
    const std::string red = "<#ed1c24>", end = "</color>";
    struct Case {
        const char* what;
        std::string text;
        std::size_t limit;
        bool scrolls;
    } cases[] = {
        {"40 characters", Repeat("春眠不觉晓", 8), 40, false},
        {"41 characters", Repeat("春眠不觉晓", 8) + "。", 40, true},
        {"40 characters and tags",
         red + Repeat("春眠不觉晓", 4) + end + Repeat("处处闻啼鸟", 4) + red + end, 40, false},
        {"41 characters and tags", red + Repeat("春眠不觉晓", 8) + end + "。", 40, true},
        {"80 characters, wide kind", red + Repeat("夜来风雨声", 16) + end, 80, false},
        {"81 characters, wide kind", Repeat("夜来风雨声", 16) + "。", 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NarratedPanel& p = Make({c.limit, 0.0f, "VoicePos"});
        // The voices come before the text here, because with no fixed time the scroll speed
        // follows from their total length.
        p.SetVoiceInfos(std::vector<std::string>{"v1", "v2"});
        p.SetExplain(c.text);
        EXPECT_EQ(p.ExplainScrolls(), c.scrolls);
        EXPECT_EQ(p.ShortText()->object().active_self(), !c.scrolls);
        ASSERT_NE(p.ExplainText(), nullptr);
        // Tags are left out of the count alone; the text shown keeps them, whichever of the two
        // elements is in use.
        EXPECT_EQ(p.ExplainText()->text(), c.text);
        EXPECT_EQ(p.AutoScroll()->bAuto, c.scrolls);
        if (c.scrolls) {
            // The step is the share of the scroll covered per second: 1.0 s and 0.5 s of narration
            // give 1/1.5.
            EXPECT_FLOAT_EQ(p.AutoScroll()->_step, 1.0f / 1.5f);
        }
        // Ends this case's panel before the next Make puts another in its place.
        panel->Destroy();
    }
}

TEST_F(NarratedPanelTest, TheNarrationFinishesTheStepAndTheLongTextReachesItsEndWithIt) {
    clips["v1"] = Silence("v1", 4.0);
    NarratedPanel& p = Make();
    p.SetVoiceInfos(std::vector<std::string>{"v1", "v2", "missing"});
    // The missing clip adds nothing: 4.0 + 0.5 = 4.5 s.
    EXPECT_FLOAT_EQ(p.cacheVoiceLength, 4.5f);
    p.PlayVoices();
    p.SetExplain(Repeat("床前明月光，疑是地上霜。举头望明月，低头思故乡。", 6));
    ASSERT_TRUE(p.ExplainScrolls());
    auto* area = p.ScrollPart()->get_component<pelumo::ScrollArea>();
    EXPECT_TRUE(Playing());
    Seconds(1.0);
    EXPECT_FLOAT_EQ(area->vertical_normalized_position(), 1.0f) << "it waits a second first";
    Seconds(2.25);
    // At 3.25 s the scroll has moved for 2.25 s after its one-second wait, half of 4.5 s. The
    // tolerance covers a few frames, each worth about 0.0044.
    EXPECT_NEAR(area->vertical_normalized_position(), 0.5f, 0.02f);
    EXPECT_EQ(finished, 0);
    // This brings the clock to 4.65 s, just past the narration's 4.5 s.
    Seconds(1.4);
    EXPECT_EQ(finished, 1) << "both clips and the missing one are over";
    EXPECT_FALSE(Playing());
    // The voice button: the text from the top again and the narration anew.
    p.VoiceBtn->voiceBtn()->on_click.invoke();
    EXPECT_FLOAT_EQ(area->vertical_normalized_position(), 1.0f);
    EXPECT_TRUE(Playing());
    // The replay takes the full 4.5 s again, and the counter is not reset, so it must reach two.
    Seconds(4.7);
    EXPECT_EQ(finished, 2);
}

TEST_F(NarratedPanelTest, AFixedScrollTimeIgnoresTheNarrationAndTheButtonCanSitInTheExplanation) {
    NarratedPanel& p = Make({80, 15.0f, "Explain/VoicePos"});
    // Tells the two branches apart, since both hold a button of the same name.
    EXPECT_EQ(p.VoiceBtn->transform()->parent()->name(), "Explain");
    p.SetVoiceInfos(std::vector<std::string>{"v1"});
    // Twelve characters seven times make 84, over this panel's limit of 80.
    p.SetExplain(Repeat("天地玄黄宇宙洪荒日月盈昃", 7));
    ASSERT_TRUE(p.ExplainScrolls());
    // The one-second narration would give a step of 1; the fixed 15 s wins.
    EXPECT_FLOAT_EQ(p.AutoScroll()->_step, 1.0f / 15.0f);
}

TEST_F(NarratedPanelTest, ANarrationEndingAfterThePanelIsGoneDoesNothing) {
    NarratedPanel& p = Make();
    p.SetVoiceInfos(std::vector<std::string>{"v1"});
    p.PlayVoices();
    panel.reset();  // unloaded without Destroy while its narration plays
    // Runs past the clip's one second, so a late finish callback from the released panel would
    // show up in the counter.
    Seconds(1.2);
    EXPECT_EQ(finished, 0);
    // Nor does it stop a narration that another panel started after it.
    NarratedPanel& q = Make();
    q.SetVoiceInfos(std::vector<std::string>{"v1"});
    q.PlayVoices();
    Seconds(1.2);
    EXPECT_EQ(finished, 1);
}

}  // namespace
