// Hit testing and taps: only the topmost active raycast target under the point is reached, in
// draw order; inactive, non-interactable and masked-away buttons fire nothing.
#include <functional>

#include "engine/ui/mask.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;
using Outcome = HitReport::Outcome;

// Each test starts with one 200 x 100 button centred on the canvas, whose listener counts into
// `clicks`. The members are open to the table's setup functions, which rearrange the scene around
// `target`.
struct HitTest : UiFixture {
    int clicks = 0;
    Button* target = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        target = button("Target", nullptr, {0, 0}, {200, 100}, &clicks);
    }
};

// `setup` changes the scene before the point is probed and tapped. Clicks and outcome are separate
// because they can differ: a non-interactable button is still reached, yet counts 0 clicks. An
// empty `reason_part` matches whatever reason is given.
struct HitCase {
    const char* name;
    std::function<void(HitTest&)> setup;
    int clicks;
    Outcome outcome;
    const char* reason_part;
};

// Later siblings draw on top, so a new box covers Target until set_as_first_sibling puts it below.
// The first overlay is off centre but spans x from -100 to 200, so it still covers the tap at 0.
// "masked away" relies on set_parent keeping the place on screen: the mask spans x from 250 to 350
// while Target stays at 0.
const HitCase kHitCases[] = {
    {"uncovered", [](HitTest&) {}, 1, Outcome::Reaches, ""},
    {"covered by a later sibling",
     [](HitTest& t) {
         t.box("Overlay", nullptr, {50, 0}, {300, 300});
     },
     0, Outcome::Covered, "covered by Canvas/Overlay"},
    {"an overlay that lets the pointer through",
     [](HitTest& t) {
         t.box("Overlay", nullptr, {0, 0}, {300, 300})
             ->get_component<Image>()
             ->set_raycast_enabled(false);
     },
     1, Outcome::Reaches, ""},
    {"an inactive overlay",
     [](HitTest& t) {
         t.box("Overlay", nullptr, {0, 0}, {300, 300})->set_active(false);
     },
     1, Outcome::Reaches, ""},
    {"an earlier sibling is below",
     [](HitTest& t) {
         t.box("Under", nullptr, {0, 0}, {300, 300})->set_as_first_sibling();
     },
     1, Outcome::Reaches, ""},
    {"inactive button", [](HitTest& t) { t.target->object().set_active(false); }, 0,
     Outcome::Hidden, "Canvas/Target is hidden"},
    {"inactive parent",
     [](HitTest& t) {
         SceneObject* group = t.scene.create_object("Group", t.canvas);
         t.target->object().set_parent(group);
         group->set_active(false);
     },
     0, Outcome::Hidden, "(Canvas/Group is inactive)"},
    {"non-interactable button", [](HitTest& t) { t.target->set_interactable(false); }, 0,
     Outcome::Reaches, ""},
    {"disabled button component", [](HitTest& t) { t.target->set_enabled(false); }, 0,
     Outcome::Reaches, ""},
    {"masked away",
     [](HitTest& t) {
         SceneObject* m = t.box("Mask", nullptr, {300, 0}, {100, 100});
         m->add_component<Mask>();
         t.target->object().set_parent(m);
     },
     0, Outcome::Outside, "clipped away by the mask Canvas/Mask"},
    {"inside its mask",
     [](HitTest& t) {
         SceneObject* m = t.box("Mask", nullptr, {0, 0}, {100, 100});
         m->add_component<Mask>();
         t.target->object().set_parent(m);
     },
     1, Outcome::Reaches, ""},
    {"a canvas sorted above covers it",
     [](HitTest& t) {
         SceneObject* top = t.scene.create_object("Popup");
         top->add_component<Canvas>()->set_sort_order(5);
         top->set_as_first_sibling();  // tree order loses to sort order
         t.box("Dialog", top, {0, 0}, {400, 400});
     },
     0, Outcome::Covered, "covered by Popup/Dialog"},
    {"a canvas sorted below does not",
     [](HitTest& t) {
         SceneObject* back = t.scene.create_object("Backdrop");
         back->add_component<Canvas>()->set_sort_order(-1);
         t.box("Picture", back, {0, 0}, {1920, 1080});
     },
     1, Outcome::Reaches, ""},
};

// Combines the fixture with the parameter, so a case's setup can take the running test itself as
// its HitTest.
class HitTable : public HitTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTable, TapAtTheCentre) {
    const HitCase& c = GetParam();
    c.setup(*this);
    // Taken after setup, so the point follows the button if a case moves it. The probe and the
    // real tap use the same point, which checks that the explanation agrees with what a tap does.
    const Vec2 centre = target->object().rect().world_center();
    const HitReport report = events.probe(&target->object(), centre);
    EXPECT_EQ(report.outcome, c.outcome) << report.reason;
    EXPECT_NE(report.reason.find(c.reason_part), std::string::npos) << report.reason;
    tap(centre);
    EXPECT_EQ(clicks, c.clicks);
}

// Test names may hold only letters, digits and underscores, so "masked away" becomes
// "masked_away". Two cases must not end up with the same name. The cast is needed because isalnum
// is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, HitTable, ::testing::ValuesIn(kHitCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return n;
});

// A null object is a valid question and answers Missing. The point at x 500 is well past the
// button's right edge at 100, so there the answer is Outside.
TEST_F(HitTest, MissingObjectAndEmptySpot) {
    EXPECT_EQ(events.probe(nullptr, {0, 0}).outcome, Outcome::Missing);
    EXPECT_EQ(events.probe(&target->object(), window({500, 0})).outcome, Outcome::Outside);
    tap(window({500, 0}));
    EXPECT_EQ(clicks, 0);
}

// A click needs press and release on the same button. Letting go elsewhere must still end the
// pressed state, or the button would stay drawn as pressed.
TEST_F(HitTest, ReleasingElsewhereIsNoClick) {
    input.pointer_down(window({0, 0}));
    loop.run_frame();
    EXPECT_EQ(target->state(), Selectable::State::Pressed);
    input.pointer_up(window({500, 300}));
    loop.run_frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(target->state(), Selectable::State::Normal);
}

TEST_F(HitTest, ARotatedButtonIsHitInsideItsTurnedRectangle) {
    target->object().rect().set_rotation(90);  // now 100 wide, 200 tall on screen
    // The turned button reaches 50 units sideways and 100 up. (0, 90) is hit only because of the
    // turn, and (90, 0) would have been hit without it.
    EXPECT_EQ(events.raycast(window({0, 90})), &target->object());
    EXPECT_EQ(events.raycast(window({90, 0})), nullptr);
}

TEST_F(HitTest, ARotatedMaskClipsAlongItsTurnedEdges) {
    SceneObject* m = box("Mask", nullptr, {0, 0}, {200, 200});
    m->add_component<Mask>();
    m->rect().set_rotation(45);  // a diamond reaching 141 units from the centre
    SceneObject* inner = box("Inner", m, {0, 0}, {400, 400});
    inner->rect().set_rotation(-45);  // upright again, larger than the diamond
    target->object().set_active(false);
    // The diamond holds points with |x| + |y| up to about 141. (0, 130) sums to 130 and is inside;
    // (95, 95) sums to 190 and is outside, although each coordinate alone is below 141. Inner
    // covers both points, so the mask alone decides.
    EXPECT_EQ(events.raycast(window({0, 130})), inner) << "inside the diamond's tip";
    EXPECT_EQ(events.raycast(window({95, 95})), nullptr) << "in the bounding box, outside";
    EXPECT_EQ(events.probe(inner, window({95, 95})).outcome, Outcome::Outside);
}

TEST_F(HitTest, ANestedCanvasDrawsInPlaceAndFollowsItsParent) {
    SceneObject* holder = box("Holder", nullptr, {300, 0}, {100, 100});
    SceneObject* nested = scene.create_object("Nested", holder);
    // A sort order of 100 would lift a root canvas above the others; below a parent it must change
    // nothing, neither the list of canvases nor the drawing order.
    nested->add_component<Canvas>()->set_sort_order(100);
    // Anchors at opposite corners with no size delta stretch the canvas over its parent, hence the
    // 100 x 100 expected below.
    nested->rect().set_anchors({0, 0}, {1, 1});
    nested->rect().set_size_delta({0, 0});
    EXPECT_FALSE(nested->rect().screen_root());
    EXPECT_EQ(scene.canvases(), (std::vector<SceneObject*>{canvas}));
    EXPECT_EQ(nested->rect().size(), (Vec2{100, 100}));
    // Starting both at -1 makes the final check fail if neither object is visited.
    int order = 0, holder_at = -1, nested_at = -1;
    scene.visit_draw_order([&](SceneObject& o) {
        if (&o == holder)
            holder_at = order;
        if (&o == nested)
            nested_at = order;
        ++order;
        return true;
    });
    EXPECT_EQ(nested_at, holder_at + 1);
}

TEST_F(HitTest, PressedSpriteFollowsTheState) {
    // Empty sprites are enough, since the checks compare pointers and not pictures.
    auto normal = std::make_shared<Sprite>();
    auto pressed = std::make_shared<Sprite>();
    auto disabled = std::make_shared<Sprite>();
    Image* img = target->object().get_component<Image>();
    img->set_sprite(normal, "n");
    target->set_state_sprite(Selectable::State::Normal, normal, "n");
    target->set_state_sprite(Selectable::State::Pressed, pressed, "p");
    target->set_state_sprite(Selectable::State::Disabled, disabled, "d");
    input.pointer_down(window({0, 0}));
    loop.run_frame();
    EXPECT_EQ(img->sprite(), pressed);
    input.pointer_up(window({0, 0}));
    loop.run_frame();
    EXPECT_EQ(img->sprite(), normal);
    // No frame runs before the next check: the disabled sprite has to appear as soon as the state
    // changes.
    target->set_interactable(false);
    EXPECT_EQ(img->sprite(), disabled);
}

TEST_F(HitTest, ClickListenersCanAllBeRemoved) {
    int other = 0;
    target->on_click.add_listener([&] { ++other; });
    tap(window({0, 0}));
    // One count comes from the fixture's listener and one from `other`. After the removal the sum
    // stays at 2, so the fixture's listener is gone too.
    EXPECT_EQ(clicks + other, 2);
    target->on_click.remove_all_listeners();
    tap(window({0, 0}));
    EXPECT_EQ(clicks + other, 2);
}

TEST_F(HitTest, AClickThatDestroysTheButtonIsSafe) {
    // Destroys the owner of on_click while on_click is still calling its listeners, so the
    // dispatch has to cope with the button vanishing under it. The second tap checks that nothing
    // still refers to it.
    target->on_click.add_listener([this] { target->object().destroy_immediate(); });
    tap(window({0, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene.find("Canvas/Target"), nullptr);
    tap(window({0, 0}));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace pelumo
