// The skeletal-animation views over the engine's skeleton component, on the simulated clock:
// pointer triggers, completions per loop, queued "stop" of a voice button, attachments, missing
// children and components.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_relay.h"
#include "logic/media/spine_view.h"
#include "logic/media/spine_voice_btn_view.h"
#include "logic/media/trigger_view.h"
#include "tests/engine/skeleton/skeleton_fixture.h"

namespace {

using Hotfix::UI::SpineView;
using Hotfix::UI::SpineVoiceBtnView;
using Hotfix::UI::TriggerView;

// Runs the animation views against real scene objects: each test builds a small tree from a JSON
// template, wraps a node in a view, then steps a hand-driven frame loop or sends pointer events
// straight to the relay component. Results are read from the view's callbacks, the captured log
// and the skeleton's own state. The skeleton library is global, so both skeletons are added before
// each test and cleared after it. The scene is built with a pointer to the loop, so the loop is
// declared first.
class SpineViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pelumo::register_skeleton_components(); }
    void SetUp() override {
        pelumo::SkeletonLibrary::global().add(pelumo::testing::test_skeleton(sprites, "hero"));
        // A voice button's skeleton: the test skeleton with its 1 s loop named "play".
        auto json = pelumo::testing::test_skeleton_json();
        // The copy keeps the rest of the test skeleton, so "stop", which the voice button queues
        // after "play", has to come from there.
        json["animations"]["play"] = json["animations"]["spin"];
        pelumo::SkeletonLibrary::global().add(
            pelumo::SkeletonData::from_json(json, "voice", sprites.resolver()));
    }
    // The skeletons were resolved against this fixture's sprites, so they leave the global library
    // before those sprites are destroyed.
    void TearDown() override { pelumo::SkeletonLibrary::global().clear(); }

    pelumo::SceneObject* Build(const std::string& json) {
        auto t = pelumo::Template::parse(json, "t");
        EXPECT_NE(t, nullptr);
        return t ? t->instantiate(scene) : nullptr;
    }
    // "Root" with a skeleton child "Ani" (and "Ani" deeper below "Deep/Ani2").
    pelumo::SceneObject* Hero() {
        // "Deep" itself carries no skeleton; the test of a missing component relies on that.
        return Build(R"({"name": "Root", "children": [
            {"name": "Ani", "components": [{"type": "SkeletonGraphic", "skeleton": "hero"}]},
            {"name": "Deep", "children": [{"name": "Ani2",
              "components": [{"type": "SkeletonGraphic", "skeleton": "hero"}]}]}]})");
    }
    // Rounds to whole frames, because 0.02 has no exact binary form and a plain cast could drop
    // one: 3.5 s gives 175 frames and 0.4 s gives 20. The divisor must stay equal to the step of
    // `loop`.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / 0.02 + 0.5); ++i) loop.run_frame();
    }

    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    pelumo::testing::TestSprites sprites;
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
};

TEST_F(SpineViewsTest, EveryRegisteredKindCallsTheLatestActionOnly) {
    pelumo::SceneObject* root = Hero();
    TriggerView view(root->find("Ani"));
    std::vector<std::string> calls;
    view.AddTriggerEvent(pelumo::PointerEventType::Down,
                         [&](TriggerView*) { calls.push_back("first"); });
    // There is one action for the whole view, not one per event kind. Registering Click therefore
    // also replaces what Down does, and both events below report "second".
    view.AddTriggerEvent(pelumo::PointerEventType::Click,
                         [&](TriggerView* v) { calls.push_back(v == &view ? "second" : "?"); });
    // The template names no relay, so finding one here shows that the view put it on the object.
    auto* relay = root->find("Ani")->get_component<pelumo::PointerEventRelay>();
    ASSERT_NE(relay, nullptr);
    pelumo::PointerEventData data;
    relay->on_pointer_down(data);
    relay->on_pointer_click(data);
    relay->on_pointer_up(data);  // not registered
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second"}));
    EXPECT_TRUE(log->contains("AnionTriggeer"));

    // The relay component stays on the object after this; only the call into the view must stop,
    // so the count remains 2.
    view.ClearAllTriggers();
    relay->on_pointer_down(data);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(view.triggerAction);
}

TEST_F(SpineViewsTest, ARelayOutlivingItsViewCallsNothing) {
    pelumo::SceneObject* root = Hero();
    int calls = 0;
    {
        TriggerView view(root->find("Ani"));
        view.AddTriggerEvent(pelumo::PointerEventType::Down, [&](TriggerView*) { ++calls; });
    }
    pelumo::PointerEventData data;
    // The view was destroyed at the end of the block above, while its relay still sits on the
    // scene object and receives the event.
    root->find("Ani")->get_component<pelumo::PointerEventRelay>()->on_pointer_down(data);
    EXPECT_EQ(calls, 0);
}

TEST_F(SpineViewsTest, ALoopOfOneSecondPlayedThreeAndAHalfSecondsCompletesThreeTimes) {
    pelumo::SceneObject* root = Hero();
    auto view = SpineView::CreateSpineFromTF(root, "Ani");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> order;
    int ends = 0;
    view->OnAniEnd = [&](SpineView* v, const std::string& name) {
        EXPECT_EQ(v, view.get());
        EXPECT_EQ(name, "spin");
        ++ends;
        order.push_back("ani");
    };
    view->OnPlayEnd = [&](SpineView*) { order.push_back("play"); };
    std::vector<std::string> events;
    view->OnEventTrigger = [&](const std::string& ani, const std::string& e) {
        events.push_back(ani + ":" + e);
    };
    view->PlaySpineAnimation("spin", true);
    // Ending halfway through the fourth pass keeps the count away from a loop boundary, where a
    // single frame would decide between two results.
    Seconds(3.5);
    EXPECT_EQ(ends, 3);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], "ani");
    EXPECT_EQ(order[1], "play");
    // Three full passes give three ticks and the half-played fourth gives one more, so the event
    // lies in the first half of the loop.
    EXPECT_EQ(std::count(events.begin(), events.end(), "spin:tick"), 4);
}

TEST_F(SpineViewsTest, AHandlerThatLetsGoOfItsViewEndsTheNotice) {
    pelumo::SceneObject* root = Hero();
    auto view = SpineView::CreateSpineFromTF(root, "Ani");
    bool played = false;
    // Destroys the view from inside its own notification. OnPlayEnd would come next, so the view
    // must notice that it is gone before touching its members again.
    view->OnAniEnd = [&](SpineView*, const std::string&) { view.reset(); };
    view->OnPlayEnd = [&](SpineView*) { played = true; };
    view->PlaySpineAnimation("move", false);
    Seconds(1.2);
    // Shows that the handler really ran; without it, `played` would also be false if the animation
    // had not finished.
    EXPECT_EQ(view, nullptr);
    EXPECT_FALSE(played);
}

TEST_F(SpineViewsTest, StopVoiceShowsTheButtonAtOnceAndQueuesStopAfterTheLoop) {
    pelumo::SceneObject* root = Build(R"({"name": "Voice", "children": [
        {"name": "VoiceBtn", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "VoiceAni", "components": [{"type": "SkeletonGraphic", "skeleton": "voice"}]}]})");
    SpineVoiceBtnView voice(root);
    ASSERT_NE(voice.voiceBtn(), nullptr);
    ASSERT_NE(voice.voiceSpine(), nullptr);
    int clicks = 0;
    voice.OnClickVoice = [&] { ++clicks; };
    voice.voiceBtn()->on_click.invoke();
    EXPECT_EQ(clicks, 1);

    auto* g = voice.voiceSpine()->GetSkeleton();
    voice.PlayVoice();
    EXPECT_FALSE(voice.voiceBtn()->object().active_self());
    EXPECT_EQ(g->state()->current(0)->animation_name(), "play");
    Seconds(0.4);
    // "play" lasts 1 s and has run for 0.4 s. It must still be current at 0.9 s and have given way
    // to "stop" at 1.1 s, while the button is back immediately.
    voice.StopVoice();
    EXPECT_TRUE(voice.voiceBtn()->object().active_self());
    EXPECT_TRUE(voice.isVisible());
    EXPECT_EQ(g->state()->current(0)->animation_name(), "play");
    Seconds(0.5);
    EXPECT_EQ(g->state()->current(0)->animation_name(), "play");
    Seconds(0.2);
    EXPECT_EQ(g->state()->current(0)->animation_name(), "stop");
}

TEST_F(SpineViewsTest, AttachmentsArePutIntoTheirSlotsPairwise) {
    pelumo::SceneObject* root = Hero();
    auto view = SpineView::CreateSpineFromTF(root, "Ani");
    pelumo::Skeleton* s = view->GetSkeleton()->skeleton();
    // The red skin's attachment is also called "body", so only the address can tell that the
    // slot's content changed.
    const pelumo::RegionAttachment* defaultBody = s->find_slot("body")->attachment;
    EXPECT_EQ(s->find_slot("hat")->attachment, nullptr);  // the default skin has no hat
    view->SetAttachment("red", {"body", "hat"}, {"body", "hat"});
    ASSERT_NE(s->find_slot("hat")->attachment, nullptr);
    EXPECT_EQ(s->find_slot("hat")->attachment_name, "hat");
    ASSERT_NE(s->find_slot("body")->attachment, nullptr);
    EXPECT_NE(s->find_slot("body")->attachment, defaultBody);
    view->SetSkin("red");
    EXPECT_EQ(s->skin()->name(), "red");
}

TEST_F(SpineViewsTest, ANameOnlyDeeperInTheTreeIsNotFound) {
    pelumo::SceneObject* root = Hero();
    // A bare name matches direct children only; a deeper object needs its path, as in the last
    // line of this test.
    EXPECT_EQ(SpineView::CreateSpineFromTF(root, "Ani2"), nullptr);
    EXPECT_TRUE(log->contains("没有找到Spine对象Ani2"));
    EXPECT_NE(SpineView::CreateSpineFromTF(root, "Deep/Ani2"), nullptr);
}

TEST_F(SpineViewsTest, AnObjectWithoutTheComponentStaysATriggerView) {
    pelumo::SceneObject* root = Hero();
    SpineView view(root->find("Deep"));
    EXPECT_TRUE(log->contains("null SpineGraphic,check!"));
    EXPECT_EQ(view.GetSkeleton(), nullptr);
    // With no skeleton each of these calls must do nothing and return normally.
    view.PlaySpineAnimation("spin", true);
    view.AddSpineAnimation("stop", false);
    view.StopAnimation();
    view.SetSkin("red");
    view.SetSkeletonActive(false);
    int calls = 0;
    view.AddTriggerEvent(pelumo::PointerEventType::Down, [&](TriggerView*) { ++calls; });
    pelumo::PointerEventData data;
    root->find("Deep")->get_component<pelumo::PointerEventRelay>()->on_pointer_down(data);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(view.Name(), "Deep");
    // Renames the scene object itself, so a lookup from the root finds it under the new name.
    view.SetName("Renamed");
    EXPECT_EQ(root->find("Renamed"), view.sceneObject());
}

TEST_F(SpineViewsTest, ADisabledSkeletonDoesNotAnimate) {
    pelumo::SceneObject* root = Hero();
    auto view = SpineView::CreateSpineFromTF(root, "Ani");
    int ends = 0;
    view->OnAniEnd = [&](SpineView*, const std::string&) { ++ends; };
    view->PlaySpineAnimation("spin", true);
    view->SetSkeletonActive(false);
    Seconds(1.5);
    EXPECT_EQ(ends, 0);
    view->SetSkeletonActive(true);
    // Exactly one loop after re-enabling. Had the disabled 1.5 s counted, the track would be at
    // 2.5 s and `ends` would be 2.
    Seconds(1.0);
    EXPECT_EQ(ends, 1);
}

}  // namespace
