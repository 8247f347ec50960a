// Drags: the threshold, the order of drag events through the pointer-event relay, and a press
// that turns into a drag releasing the pressed button without a click.
#include "engine/ui/pointer_relay.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;

struct Drags : UiFixture {
    std::vector<std::string> seen;
    PointerEventRelay* relay = nullptr;
    // The base SetUp runs first because box() builds on the scene it prepares. The pad is 400
    // units square around the centre, so the points used below all lie on it.
    void SetUp() override {
        UiFixture::SetUp();
        SceneObject* pad = box("Pad", nullptr, {0, 0}, {400, 400});
        relay = pad->add_component<PointerEventRelay>();
        const std::pair<PointerEventType, const char*> kinds[] = {
            {PointerEventType::Down, "down"},   {PointerEventType::Up, "up"},
            {PointerEventType::Click, "click"}, {PointerEventType::BeginDrag, "begin"},
            {PointerEventType::Drag, "drag"},   {PointerEventType::EndDrag, "end"}};
        for (auto [type, name] : kinds) {
            // Each listener owns a copy of its name. The star marks events that arrive with
            // `dragging` set, so one list checks both order and flag.
            relay->add_listener(type, [this, n = std::string(name)](PointerEventData& e) {
                seen.push_back(n + (e.dragging ? "*" : ""));
            });
        }
    }
    // Runs a frame per move, so that two moves are not merged into one drag event.
    void move(Vec2 p) {
        input.pointer_move(p);
        loop.run_frame();
    }
};

TEST_F(Drags, SmallMovesStayATap) {
    input.pointer_down(window({0, 0}));
    loop.run_frame();
    move(window({5, 5}));  // about 7 px: under the 10 px threshold
    input.pointer_up(window({5, 5}));
    loop.run_frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

// The first move, 20 px, passes the threshold and gives both begin and drag in one frame; the
// second gives one more drag. On release, up comes before end, and no click follows.
TEST_F(Drags, PastTheThresholdADragBeginsAndTheClickIsGone) {
    input.pointer_down(window({0, 0}));
    loop.run_frame();
    move(window({0, 20}));
    move(window({0, 40}));
    input.pointer_up(window({0, 40}));
    loop.run_frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "begin*", "drag*", "drag*", "up*", "end*"}));
}

TEST_F(Drags, EveryEntryOfAKindIsCalled) {
    int extra = 0;
    relay->add_listener(PointerEventType::Down, [&](PointerEventData&) { ++extra; });
    tap(window({0, 0}));
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "down"), 1);
}

// The button is a child of the pad and takes the press, so the pad hears neither down nor up. The
// drag still goes to the relay on the parent, and its start returns the button to Normal, which is
// why releasing over the button again does not click.
TEST_F(Drags, AButtonInsideADragTargetIsReleasedWhenTheDragBegins) {
    int clicks = 0;
    Button* b = button("Item", &relay->object(), {0, 0}, {100, 50}, &clicks);
    input.pointer_down(window({0, 0}));
    loop.run_frame();
    EXPECT_EQ(b->state(), Selectable::State::Pressed);
    EXPECT_TRUE(seen.empty()) << "the button took the press";
    move(window({30, 0}));
    EXPECT_EQ(b->state(), Selectable::State::Normal);
    input.pointer_up(window({0, 0}));  // back over the button: still no click
    loop.run_frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin*", "drag*", "end*"}));
}

}  // namespace
}  // namespace pelumo
