// Component lifecycle on the frame loop's simulated clock: order of the hooks, enabling with the
// active flags, deferred and immediate destruction (with children; destroy hooks exactly once).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"

namespace pelumo {
namespace {

using Journal = std::vector<std::string>;

// A component that writes "tag:hook" to a shared journal each time one of its hooks runs, so a
// test can compare the exact order of calls. The fixture attaches such components to objects in a
// scene driven by a frame loop, and tests run whole frames, empty the journal and compare it.
// Attaching calls awake and, on an active object, enable at once; start and the update passes wait
// for a frame. Destruction is asked for from outside or from within an update, through on_update.
class Recorder : public Component {
public:
    // Not owned, and may be null, in which case nothing is noted.
    Journal* journal = nullptr;
    std::string tag;
    // Chooses the passes this component is called in. Awake, enable, start, disable and destroy
    // run whatever it holds.
    unsigned work = kPerFrame | kLateFrame | kFixedFrame;
    std::function<void()> on_update;

    std::string_view type_name() const override { return "Recorder"; }
    unsigned frame_work() const override { return work; }

protected:
    void note(const char* hook) {
        if (journal)
            journal->push_back(tag + ":" + hook);
    }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    // The note comes before the callback, so the journal shows the update ahead of anything the
    // callback sets off. The callback stays last because it may destroy this very component.
    void update() override {
        note("update");
        if (on_update)
            on_update();
    }
    void late_update() override { note("late"); }
    void fixed_update() override { note("fixed"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

struct Lifecycle : ::testing::Test {
    Journal journal;  // outlives the scene, whose end still writes to it
    FrameLoop loop{0.02};
    // Declared after the loop, so it is destroyed first, while the loop it points to still exists.
    Scene scene{&loop};

    // The tag, journal and work flags are set before attaching, because attaching already runs
    // awake and enable; set later, those two notes would be lost. The object owns the component
    // from then on and the returned pointer only borrows it.
    Recorder* add(SceneObject* o, std::string tag,
                  unsigned work = kPerFrame | kLateFrame | kFixedFrame) {
        auto r = std::make_unique<Recorder>();
        r->journal = &journal;
        r->tag = std::move(tag);
        r->work = work;
        return static_cast<Recorder*>(o->attach_component(std::move(r)));
    }
    // Leaves the journal empty, so each comparison sees only the hooks since the previous one.
    Journal take() { return std::exchange(journal, {}); }
};

// Start runs once, ahead of the first fixed step. Each frame here brings one fixed step, which
// comes before update.
TEST_F(Lifecycle, HooksRunInOrderOnTheFrameLoop) {
    SceneObject* o = scene.create_object("O");
    add(o, "a");
    EXPECT_EQ(take(), (Journal{"a:awake", "a:enable"}));
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"a:start", "a:fixed", "a:update", "a:late"}));
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"a:fixed", "a:update", "a:late"}));
}

TEST_F(Lifecycle, ActiveFlagsEnableAndDisable) {
    SceneObject* parent = scene.create_object("P");
    SceneObject* child = scene.create_object("C", parent);
    Recorder* r = add(child, "c", kPerFrame);
    loop.run_frame();
    take();
    parent->set_active(false);
    EXPECT_EQ(take(), (Journal{"c:disable"}));
    loop.run_frame();
    EXPECT_TRUE(take().empty()) << "nothing runs while inactive";
    parent->set_active(true);
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"c:enable", "c:update"})) << "start ran once only";
    r->set_enabled(false);
    // The second call finds the component already disabled and must not note another "disable".
    r->set_enabled(false);
    EXPECT_EQ(take(), (Journal{"c:disable"}));
}

TEST_F(Lifecycle, ComponentOnAnInactiveObjectAwakesButWaitsToStart) {
    SceneObject* o = scene.create_object("O");
    o->set_active(false);
    add(o, "x", kPerFrame);
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"x:awake"}));
    o->set_active(true);
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"x:enable", "x:start", "x:update"}));
}

// A component without frame work still gets its start; it is merely left out of the per-frame
// list, which is why the count is 1 with two components attached.
TEST_F(Lifecycle, OnlyComponentsWithPerFrameWorkAreListed) {
    SceneObject* o = scene.create_object("O");
    add(o, "busy", kPerFrame);
    add(o, "idle", kNoFrameWork);
    EXPECT_EQ(scene.per_frame_count(), 1u);
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"busy:awake", "busy:enable", "idle:awake", "idle:enable",
                               "busy:start", "idle:start", "busy:update"}));
}

// The victim was created before the killer, so it updates first. At the end of the frame each
// object's disable and destroy run together, parent before child.
TEST_F(Lifecycle, DestroyedDuringAFrameIsGoneAtItsEndWithChildrenAndHooksRunOnce) {
    SceneObject* victim = scene.create_object("Victim");
    SceneObject* kid = scene.create_object("Kid", victim);
    add(victim, "v", kPerFrame);
    add(kid, "k", kNoFrameWork);
    SceneObject* killer = scene.create_object("Killer");
    Recorder* k = add(killer, "killer", kPerFrame);
    Ref<SceneObject> victim_ref = victim->ref();
    Ref<SceneObject> kid_ref = kid->ref();
    loop.run_frame();
    take();

    k->on_update = [&] {
        victim->destroy();
        victim->destroy();  // asking twice changes nothing
    };
    loop.run_frame();
    const Journal j = take();
    // The victim still ran this frame (its update came first), then was destroyed at the end.
    EXPECT_EQ(j, (Journal{"v:update", "killer:update", "v:disable", "v:destroy", "k:disable",
                          "k:destroy"}));
    EXPECT_FALSE(victim_ref);
    EXPECT_FALSE(kid_ref);
    EXPECT_EQ(scene.find("Victim"), nullptr);
    // The callback holds a pointer to the victim, which is gone by now, so it must not run again.
    k->on_update = nullptr;
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"killer:update"}));
}

TEST_F(Lifecycle, ImmediateDestructionDuringTheUpdatePassIsSafe) {
    SceneObject* first = scene.create_object("First");
    SceneObject* second = scene.create_object("Second");
    Recorder* a = add(first, "a", kPerFrame);
    add(second, "b", kPerFrame);
    loop.run_frame();
    take();
    // The second object is destroyed before its turn in the same pass, so the pass has to skip an
    // entry it had not yet reached.
    a->on_update = [&] { second->destroy_immediate(); };
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"a:update", "b:disable", "b:destroy"})) << "b never updates again";
    a->on_update = [&] { first->destroy_immediate(); };  // itself, mid-call
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"a:update", "a:disable", "a:destroy"}));
    EXPECT_EQ(scene.root_count(), 0u);
}

TEST_F(Lifecycle, ComponentDestroyRemovesItAtTheEndOfTheFrame) {
    SceneObject* o = scene.create_object("O");
    Recorder* r = add(o, "r", kPerFrame);
    Ref<Recorder> ref = r->ref<Recorder>();
    loop.run_frame();
    take();
    r->destroy();
    // Destroying only marks the component. It can still be found, and it gets one more update in
    // the next frame before it is removed.
    EXPECT_NE(o->get_component<Recorder>(), nullptr);
    loop.run_frame();
    EXPECT_EQ(take(), (Journal{"r:update", "r:disable", "r:destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->get_component<Recorder>(), nullptr);
    EXPECT_TRUE(o->components().empty());
}

TEST(LifecycleScene, SceneEndRunsEveryDestroyHookOnce) {
    Journal journal;
    {
        Scene scene(nullptr);
        SceneObject* o = scene.create_object("O");
        auto r = std::make_unique<Recorder>();
        r->journal = &journal;
        r->tag = "r";
        o->attach_component(std::move(r));
        // Still pending when the scene ends, as no frame runs here. The scene's end must finish it
        // without running the hooks a second time, and no start is noted.
        o->destroy();
    }
    EXPECT_EQ(journal, (Journal{"r:awake", "r:enable", "r:disable", "r:destroy"}));
}

}  // namespace
}  // namespace pelumo
