// Frame animation on the simulated clock (50 frames a second): when each picture shows, the end
// call and auto-disable, ping-pong holds at the ends, the start delay, two plays running at
// once, pausing, and the settings and frames a template gives.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/media_components.h"
#include "engine/media/seq_animation.h"
#include "engine/scene/template.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

// The fixture builds an animation of numbered pictures and hooks an action on each frame that
// appends the frame and the time to `shown`. Tests set options, call Play, step the clock in
// frames of 0.02 s, and then compare the order and spacing of those entries. Runners do the
// advancing: Play adds one, and running off the end or deactivating the object removes them.
struct SeqAnim : testing::UiFixture {
    SeqAnimation* anim = nullptr;
    SceneObject* holder = nullptr;
    std::vector<std::pair<int, double>> shown;  // (frame, time)

    // The width depends on the number, so a native size tells which picture set it: picture 3 is
    // 13 wide. The function is static so that the template test's lambda can call it without
    // capturing the fixture.
    static std::shared_ptr<Sprite> picture(int i) {
        auto s = std::make_shared<Sprite>();
        s->name = "f" + std::to_string(i);
        s->texture = Texture::solid(10 + i, 20, Color::white());
        s->rect = Rect{0, 0, static_cast<float>(10 + i), 20};
        return s;
    }
    void make(int frames) {
        holder = box("Anim", nullptr, {0, 0}, {100, 100});
        anim = holder->add_component<SeqAnimation>();
        std::vector<std::shared_ptr<Sprite>> pics;
        for (int i = 0; i < frames; ++i) pics.push_back(picture(i));
        anim->SetSpriteFrames(pics);
        // Each action holds its own copy of the frame number, because it runs long after this loop
        // has ended.
        for (int i = 0; i < frames; ++i)
            anim->AddActionAtFrame(i, [this, i] { shown.emplace_back(i, Time::time()); });
    }
    void run_for(double seconds) {
        const int n = static_cast<int>(seconds / 0.02 + 0.5);
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    std::vector<int> frames_shown() const {
        std::vector<int> out;
        for (auto& [f, t] : shown) out.push_back(f);
        return out;
    }
};

TEST_F(SeqAnim, FourFramesOnceEachOnePeriodApartThenTheEndCallAndDisable) {
    make(4);
    anim->isAutoDisable = true;
    double ended_at = -1;
    int ends = 0;
    anim->OnPlayEndCall = [&] {
        ended_at = Time::time();
        ++ends;
    };
    const double start = Time::time();
    anim->Play();
    // Two seconds are ample: the frames come at about 0.22, 0.44, 0.66 and 0.88 s and the end at
    // 1.10 s.
    run_for(2.0);
    ASSERT_EQ(frames_shown(), (std::vector<int>{0, 1, 2, 3}));
    // A period is the first frame boundary past 0.2 s: 11 frames of 0.02 s.
    const double period = shown[1].second - shown[0].second;
    EXPECT_GT(period, 0.2);
    EXPECT_LE(period, 0.2201);
    EXPECT_NEAR(shown[0].second - start, period, 0.021) << "the first frame one period in";
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i].second - shown[i - 1].second, period, 1e-6);
    EXPECT_EQ(ends, 1);
    // The end waits one more period after the last frame, so the last picture is seen as long as
    // the others.
    EXPECT_NEAR(ended_at - shown[3].second, period, 1e-6);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FALSE(holder->active_self()) << "auto-disable";
    EXPECT_FALSE(anim->OnPlayEndCall) << "cleared after it ran";
    EXPECT_EQ(anim->ImageSource()->sprite()->name, "f3");
    EXPECT_FLOAT_EQ(holder->rect().size_delta().x, 13.0f) << "native size of the last picture";
}

TEST_F(SeqAnim, PingPongHoldsEachEndForThreePeriods) {
    make(3);
    anim->loop = true;
    anim->pingPong = true;
    anim->Play();
    // Nine periods for seven frames: 0, 1, 2 at periods 1 to 3, a turn at 4, then 2, 1, 0 at 5 to
    // 7, a turn at 8, and 0 again at 9. An end frame thus stays from period 3 to 6.
    run_for(0.22 * 9 + 0.01);
    // 0 1 2 (turn) 2 1 0 (turn) 0 ...
    ASSERT_GE(shown.size(), 7u);
    const std::vector<int> order = frames_shown();
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 7),
              (std::vector<int>{0, 1, 2, 2, 1, 0, 0}));
    const double period = shown[1].second - shown[0].second;
    EXPECT_NEAR(shown[3].second - shown[2].second, 2 * period, 1e-6) << "the turn costs a period";
    EXPECT_NEAR(shown[6].second - shown[5].second, 2 * period, 1e-6);
}

TEST_F(SeqAnim, PlainLoopWrapsWithOneExtraPeriod) {
    make(2);
    anim->loop = true;
    anim->Play();
    // The frames fall at periods 1, 2, 4 and 5; period 3 goes to the wrap and shows nothing new.
    run_for(0.22 * 5 + 0.01);
    ASSERT_GE(shown.size(), 4u);
    const std::vector<int> order = frames_shown();
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{0, 1, 0, 1}));
    const double period = shown[1].second - shown[0].second;
    EXPECT_NEAR(shown[2].second - shown[1].second, 2 * period, 1e-6);
}

TEST_F(SeqAnim, StartDelayComesBeforeTheFirstPeriod) {
    make(2);
    anim->SetDelayTime(0.5f);
    const double start = Time::time();
    anim->Play();
    // It counts as started from the call to Play, while the delay is still running.
    EXPECT_TRUE(anim->IsStart());
    run_for(1.0);
    ASSERT_FALSE(shown.empty());
    // 0.5 s of delay and then a whole period of 0.22 s, give or take one clock frame.
    EXPECT_NEAR(shown[0].second - start, 0.5 + 0.22, 0.021);
}

TEST_F(SeqAnim, TwoPlaysRunTwoRunnersAndAdvanceTwiceAsOften) {
    make(8);
    anim->Play();
    anim->Play();
    EXPECT_EQ(anim->runner_count(), 2u);
    run_for(1.0);
    ASSERT_GE(shown.size(), 3u);
    const double period = shown[1].second - shown[0].second;
    // With two runners each adding 0.02 s per clock frame, 0.2 s is passed after five or six
    // frames, so 0.10 to 0.12 s apart.
    EXPECT_GE(period, 0.0999);
    EXPECT_LE(period, 0.1201) << "about twice the pace of one play (0.22 s)";
}

TEST_F(SeqAnim, PauseHoldsTheFrameAndDeactivationStopsTheRunners) {
    make(8);
    anim->Play();
    // The two playing stretches add up to 1 s, about four frames out of eight, so the animation
    // cannot run out and be mistaken for a paused one.
    run_for(0.5);
    const std::size_t before = shown.size();
    anim->Pause();
    run_for(1.0);
    EXPECT_EQ(shown.size(), before);
    anim->Continue();
    run_for(0.5);
    EXPECT_GT(shown.size(), before);
    holder->set_active(false);
    EXPECT_FALSE(anim->IsStart());
    EXPECT_EQ(anim->runner_count(), 0u);
    holder->set_active(true);
    EXPECT_EQ(anim->CurrentFrame(), 0) << "back to the first frame on activation";
    // Counted after the reactivation, so that only a runner still at work could add to it.
    const std::size_t after = shown.size();
    run_for(1.0);
    EXPECT_EQ(shown.size(), after) << "no runner without autoPlay";
}

TEST_F(SeqAnim, BackwardsRunsOffTheStartAndStops) {
    make(3);
    // The starting frame is chosen on activation, so the direction is changed while the object is
    // inactive.
    holder->set_active(false);
    anim->SetFoward(false);
    holder->set_active(true);
    EXPECT_EQ(anim->CurrentFrame(), 2) << "a backward animation starts from its last frame";
    anim->PlayReverse();
    EXPECT_EQ(anim->runner_count(), 0u) << "PlayReverse starts no runner";
    anim->Play();         // a runner, forwards ...
    anim->PlayReverse();  // ... turned backwards
    run_for(1.5);
    // Three periods show the frames and a fourth runs off the start, about 0.88 s of the 1.5 s
    // run.
    EXPECT_EQ(frames_shown(), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->runner_count(), 0u);
    EXPECT_TRUE(holder->active_self()) << "no auto-disable";
}

TEST_F(SeqAnim, TemplateGivesFramesAndSettingsAndAutoPlayStartsOnActivation) {
    register_media_components();
    // The template is inactive, so autoPlay has nothing to start until set_active. The function at
    // the end turns picture names into sprites, and gives null for "nothing".
    const auto tpl = Template::parse(R"({"name": "Sparkle", "active": false,
        "components": [{"type": "Image"},
                       {"type": "SeqAnimation", "spriteFrames": ["a", "b", "nothing"],
                        "fPS": 10, "autoPlay": true, "loop": true, "isSetNativeSize": false}]})",
                                     "Sparkle", [](const std::string& name) {
                                         // The first letter's character code serves as the picture
                                         // number: "a" is 97 and "b" is 98, hence "f97" and "f98"
                                         // below.
                                         return name == "nothing" ? nullptr : picture(name[0]);
                                     });
    ASSERT_TRUE(tpl);
    SceneObject* o = tpl->instantiate(scene, canvas);
    ASSERT_NE(o, nullptr);
    auto* a = o->get_component<SeqAnimation>();
    ASSERT_NE(a, nullptr);
    // The name without a picture still takes up a frame, so the later frames and their timing do
    // not shift.
    EXPECT_EQ(a->FrameCount(), 3);
    EXPECT_FLOAT_EQ(a->FPS(), 10.0f);
    EXPECT_EQ(a->runner_count(), 0u);
    o->set_active(true);
    EXPECT_EQ(a->runner_count(), 1u);
    // At 10 frames a second a period ends within six clock frames, 0.12 s, which is just enough
    // for the first picture.
    run_for(0.12);
    ASSERT_NE(o->get_component<Image>()->sprite(), nullptr);
    EXPECT_EQ(o->get_component<Image>()->sprite()->name, "f97");
    // A live copy keeps the pictures.
    SceneObject* copy = instantiate(*o, canvas);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_component<SeqAnimation>()->SpriteFrames()[1]->name, "f98");
}

}  // namespace
}  // namespace pelumo
