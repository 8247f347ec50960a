// Drawing only what changed: a frame in which nothing changed is neither drawn nor presented; a
// changed frame redraws its changed rectangles (into the window where it keeps its frame, else
// into a picture kept between frames), and what it shows always equals a whole redraw of the
// same scene. Also the display list's damage
// rectangles and how they merge.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/display_list.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"
#include "render_fixture.h"

namespace pelumo::testing {
namespace {

using PartialRedraw = RenderFixture;

TEST_F(PartialRedraw, FramesWithoutChangesAreNeitherDrawnNorPresented) {
    // SetUp() has already run and counted one frame, so both counters are read here and what
    // follows is judged by the difference from them.
    const auto first = stats().presented;
    const auto skipped = stats().skipped;
    Image* img = image("Red", nullptr, {0, 0}, {100, 100}, kRed);
    loop.run_frame();
    ASSERT_EQ(stats().presented, first + 1);
    for (int i = 0; i < 10; ++i) loop.run_frame();
    EXPECT_EQ(stats().presented, first + 1);
    // Ten idle frames must raise the skipped count by exactly ten: an idle frame is counted, not
    // lost.
    EXPECT_EQ(stats().skipped, skipped + 10);

    // Setting what is already there changes nothing.
    img->object().rect().set_anchored_position({0, 0});
    img->set_color(kRed);
    loop.run_frame();
    EXPECT_EQ(stats().presented, first + 1);

    // The steps run in this order on the same image, and the later ones rely on what the earlier
    // ones left: "show" needs the image that "hide" made inactive, and after "disable" the image
    // stays off while the last two steps run.
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"move",
         [&] {
             img->object().rect().set_anchored_position({40, 0});
         }},
        {"colour",
         [&] {
             img->set_color(Color{0, 0, 1, 1});
         }},
        {"hide", [&] { img->object().set_active(false); }},
        {"show", [&] { img->object().set_active(true); }},
        {"disable", [&] { img->set_enabled(false); }},
        {"new object",
         [&] {
             image("Green", nullptr, {-300, 0}, {50, 50}, Color{0, 1, 0, 1});
         }},
        {"marked", [&] { img->mark_changed(); }},
    };
    // Two frames per step: the first shows the change, the second finds nothing new and must be
    // skipped. The count therefore rises by exactly one, or by zero for "marked", which touches an
    // image that is disabled and looks no different.
    for (const Step& step : steps) {
        const auto before = stats().presented;
        step.change();
        loop.run_frame();
        loop.run_frame();
        EXPECT_EQ(stats().presented, before + (std::string(step.what) == "marked" ? 0 : 1))
            << step.what;
    }
    // A small change redraws a small part; headless every frame after the first is drawn in
    // parts straight into the window.
    img->set_enabled(true);
    // The image comes back blue at (40, 0), so about 100 x 100 = 10,000 pixels change. The limit
    // below is 2,073,600 / 50 = 41,472, which a whole redraw would far exceed.
    loop.run_frame();
    // Equal counts mean that no frame since the baseline was drawn whole. This works because
    // partial was still zero at the baseline, the first frame of a display being a whole one.
    EXPECT_EQ(stats().partial, stats().presented - first);
    EXPECT_LT(stats().last_pixels, 1920u * 1080u / 50u);
}

TEST_F(PartialRedraw, AMarkThatChangesNothingVisibleIsNotPresentedButANewPictureIs) {
    auto tex = Texture::solid(4, 4, kRed, "tex");
    Image* img = image("Sprite", nullptr, {0, 0}, {200, 200}, Color::white());
    img->set_sprite(Sprite::whole(tex));
    loop.run_frame();
    const auto presented = stats().presented;
    // Same sprite, same colour, same pixels: the mark may cause another look at the image but must
    // not lead to a presented frame.
    img->mark_changed();
    loop.run_frame();
    EXPECT_EQ(stats().presented, presented);
    // New pixels in the texture it shows, and the mark that goes with them.
    tex->set_pixels(4, 4, std::vector<std::uint8_t>(64, 255));
    // The texture object and its size are as before and only its contents differ, so the mark that
    // presented nothing above has to bring a new picture here.
    img->mark_changed();
    loop.run_frame();
    EXPECT_EQ(stats().presented, presented + 1);
    // Window pixel (960, 540) is the design origin, where the sprite is centred. It was red before
    // set_pixels(), so white shows that the new pixels arrived.
    EXPECT_TRUE(near_color(kept()->pixel(960, 540), Color::white()));
}

TEST_F(PartialRedraw, RunningTweensDrawEveryFrameAndStopDrawingWhenDone) {
    TweenManager tweens(loop);
    Image* img = image("Mover", nullptr, {-400, 0}, {80, 80}, kRed);
    loop.run_frame();
    const auto start = stats().presented;
    tweens.anchor_x(img->object(), 400.0f, 0.5);
    for (int i = 0; i < 25; ++i) loop.run_frame();  // 0.5 s at 0.02 s a frame
    // One frame of slack, 24 of the 25, for a start or an end of the movement that shows nothing
    // new.
    EXPECT_GE(stats().presented, start + 24);
    const auto moved = stats().presented;
    for (int i = 0; i < 10; ++i) loop.run_frame();
    // Adding 0.02 up 25 times need not give exactly 0.5 in floating point, so the tween may take
    // its last step one frame late. The other frames must be idle.
    EXPECT_LE(stats().presented, moved + 1);
    EXPECT_TRUE(near_color(kept()->pixel(960 + 400, 540), kRed));
    // The starting place must be black again. A partial redraw that painted the new place but
    // forgot the old one would leave a red copy here.
    EXPECT_TRUE(near_color(kept()->pixel(960 - 400, 540), kBlack));
}

// The must-hold: many changing frames drawn in parts end exactly as the whole redraw of the
// final frame (and of every frame between), drawn straight into a window that keeps its frame
// and into the picture kept for a window that does not.
struct ManyChangingFrames : RenderFixture, ::testing::WithParamInterface<bool> {};

TEST_P(ManyChangingFrames, EndAsAWholeRedrawOfTheLastFrame) {
    const bool window_keeps_frame = GetParam();
    // The parameter chooses where the parts are drawn. With true the window keeps its frame and is
    // drawn in parts itself; with false it forgets, so the display needs its own picture and must
    // bring that to the window.
    display->window().set_forgets_presented_frames(!window_keeps_frame);
    image("Background", nullptr, {0, 0}, {1920, 1080}, Color{0.2f, 0.3f, 0.4f, 1});
    // This layer is translucent, as are the movers and "Over". Blending makes mistakes visible: a
    // region painted again on top of its old content comes out in a different colour than in a
    // whole redraw.
    image("Layer", nullptr, {0, 0}, {1400, 800}, Color{1, 1, 1, 0.3f});
    std::vector<Image*> movers;
    for (int i = 0; i < 8; ++i)
        movers.push_back(image("Mover" + std::to_string(i), nullptr,
                               {-700.0f + 180.0f * i, -300.0f}, {90, 60},
                               Color{0.1f * i, 1 - 0.1f * i, 0.5f, 0.7f}));
    Image* fill = image("Fill", nullptr, {600, 300}, {200, 200}, Color{1, 0.5f, 0, 1});
    fill->set_type(Image::Type::Filled);
    Text* label = text("Label", nullptr, {-500, 300}, {500, 120}, "床前明月光", 48, Color::white());
    // One mask stays axis-aligned and the other is rotated, so both kinds of clipping take part.
    // Their children are taller than they are and move beneath them, so a change can reach beyond
    // what is visible.
    Mask* clip = mask("Clip", nullptr, {0, 250}, {300, 150});
    Image* scrolled = image("Scrolled", &clip->object(), {0, 0}, {200, 400}, Color{0, 1, 1, 1});
    Mask* turned = mask("Turned", nullptr, {300, -100}, {220, 160}, 20);
    Image* inside = image("Inside", &turned->object(), {0, 0}, {120, 300}, Color{1, 0, 1, 1});
    Image* blinking = image("Blink", nullptr, {-200, -100}, {40, 40}, Color::white());
    Image* over = image("Over", nullptr, {-250, -80}, {100, 100}, Color{1, 1, 0, 0.6f});

    int checked = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const float t = static_cast<float>(frame);
        for (std::size_t i = 0; i < movers.size(); ++i)
            movers[i]->object().rect().set_anchored_position(
                {-700.0f + 180.0f * static_cast<float>(i) + 40.0f * std::sin(t * 0.1f + i),
                 -300.0f + 25.0f * std::cos(t * 0.13f)});
        // One mover turns per frame and the rest keep the angle of their last turn: frame 10 sets
        // mover 10 % 8 = 2 to 70 degrees.
        movers[frame % movers.size()]->object().rect().set_rotation(t * 7.0f);
        // The amount wraps around: 0.99 at frame 33, then 0.02 at frame 34. After such a sudden
        // shrink the area the fill has left must be repainted, not just the area it still covers.
        fill->set_fill_amount(std::fmod(t * 0.03f, 1.0f));
        // The text changes at frames 0, 7 and so on up to 56, alternating between a long and a
        // short line. The limit of 60 keeps the pointer from being used once the label is
        // destroyed below.
        if (frame % 7 == 0 && frame < 60)
            label->set_text(frame % 14 == 0 ? "床前明月光，疑是地上霜" : "举头望明月");
        scrolled->object().rect().set_anchored_position({0, 100.0f * std::sin(t * 0.05f)});
        inside->object().rect().set_anchored_position({30.0f * std::sin(t * 0.2f), 0});
        if (frame % 5 == 0)
            turned->object().rect().set_rotation(20.0f + t);
        // The object changes state at frames 0, 3, 6 and so on, so it is hidden first and appears
        // and vanishes in turn.
        if (frame % 3 == 0)
            blinking->object().set_active(!blinking->object().active_self());
        // Changes the drawing order without moving anything on the screen. At frames 0, 22 and 44
        // the square goes beneath the opaque background and disappears; at 11, 33 and 55 it comes
        // back on top of the rest.
        if (frame % 11 == 0)
            (frame % 22 == 0 ? over->object().set_as_first_sibling()
                             : over->object().set_as_last_sibling());
        if (frame == 60)
            label->object().destroy();
        loop.run_frame();
        // The checks fall on frames 19, 39, 59, 79, 99 and 119. The last one meets both conditions
        // but is checked once, hence the six expected below.
        if (frame % 20 == 19 || frame == 119) {
            // A window that keeps its frame is drawn in parts itself, with no picture beside it.
            EXPECT_EQ(display->frame_picture() == nullptr, window_keeps_frame);
            auto parts = kept();
            auto shown = display->renderer().read_pixels();
            // The whole redraw has to come last, because it paints over the window. The two
            // pictures read before it still show what the partial frames produced.
            auto all = whole();
            ASSERT_NE(parts, nullptr);
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(all, nullptr);
            // The default tolerance of differing() is zero, so one channel that is one step off in
            // a single pixel fails the comparison.
            EXPECT_EQ(differing(*parts, *all), 0) << "frame " << frame;
            EXPECT_EQ(differing(*shown, *all), 0) << "the window at frame " << frame;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6);
    EXPECT_GT(stats().partial, 60u) << "the frames were drawn in parts";
    // Half of 120 whole frames is 124,416,000 pixels. The count of partial frames alone would not
    // show that the parts were small; this does.
    EXPECT_LT(stats().redrawn_pixels, 120ull * 1920 * 1080 / 2);
}
INSTANTIATE_TEST_SUITE_P(Window, ManyChangingFrames, ::testing::Bool(), [](const auto& info) {
    return info.param ? "KeepsItsFrame" : "KeepsNothing";
});

// New glyphs for one text land on the glyph page other texts draw from; those others look the
// same and are not drawn again, neither in that frame nor in the next one drawn.
TEST_F(PartialRedraw, TextsAreNotRedrawnWhenTheirGlyphPageGainsGlyphsForAnother) {
    text("Still", nullptr, {-500, 300}, {400, 80}, "床前明月光", 48, Color::white());
    Text* typed = text("Typed", nullptr, {300, 300}, {600, 80}, "138", 48, Color::white());
    Image* mover = image("Mover", nullptr, {0, -300}, {40, 40}, kRed);
    loop.run_frame();
    // The window rectangle of "Still": its centre is at 960 - 500 = 460 across and, as design y
    // points up, 540 - 300 = 240 down. Less half its size this gives a corner at (260, 200).
    const PixelRect still{960 - 500 - 200, 540 - 300 - 40, 400, 80};
    // Looks at the changes of the latest frame, so it has to be asked before the next one runs.
    auto touches_still = [&] {
        for (const PixelRect& r : display->scene_renderer().last_changes())
            if (!r.intersect(still).empty())
                return true;
        return false;
    };
    for (const char* more : {"1380", "13800", "疑是地上霜"}) {
        typed->set_text(more);  // glyphs the page did not hold yet
        loop.run_frame();
        EXPECT_FALSE(touches_still()) << more;
        // The text stays as it is in this second frame and the mover gives it a reason to be
        // drawn. A redraw of "Still" that came one frame late would show up here.
        mover->object().rect().set_anchored_position(
            {mover->object().rect().anchored_position().x + 50, -300});
        loop.run_frame();
        EXPECT_FALSE(touches_still()) << "the frame after " << more;
        // The mover is 40 wide and moves by 50, so its old and new places lie close enough to
        // share one rectangle. A second rectangle would mean that something else was drawn again.
        EXPECT_EQ(display->scene_renderer().last_changes().size(), 1u);
    }
}

TEST_F(PartialRedraw, WithoutPartialRedrawEveryChangedFrameIsDrawnWhole) {
    display->set_partial_redraw(false);
    const auto first = stats().presented;
    Image* img = image("Red", nullptr, {0, 0}, {100, 100}, kRed);
    loop.run_frame();
    // An idle frame is still skipped: turning partial redraw off changes how much a changed frame
    // draws, not whether an unchanged one is drawn.
    loop.run_frame();
    EXPECT_EQ(stats().presented, first + 1);
    img->object().rect().set_anchored_position({10, 0});
    loop.run_frame();
    EXPECT_EQ(stats().presented, first + 2);
    EXPECT_EQ(stats().partial, 0u);
    // A move of ten pixels now costs the full 2,073,600.
    EXPECT_EQ(stats().last_pixels, 1920u * 1080u);
}

// A display as it opens, before its first frame.
struct DisplayStart : RenderFixture {
    // Leaves out the frame that RenderFixture::SetUp() runs, so the counters start at zero and
    // these tests can expect absolute numbers.
    void SetUp() override { open_display(); }
    std::shared_ptr<Texture> window_pixels() { return display->renderer().read_pixels(); }
};

// Where the window keeps nothing across presents (headless, the window itself is drawn in parts
// and no picture is ever kept).
TEST_F(DisplayStart, TheFirstFrameGoesStraightToTheWindowAndTheKeptPictureComesWithTheNext) {
    display->window().set_forgets_presented_frames(true);
    Image* img = image("Red", nullptr, {0, 0}, {100, 100}, kRed);
    loop.run_frame();
    EXPECT_EQ(stats().presented, 1u);
    EXPECT_EQ(display->frame_picture(), nullptr);
    auto shown = window_pixels();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(near_color(shown->pixel(960, 540), kRed));
    EXPECT_TRUE(near_color(shown->pixel(100, 100), kBlack));

    // The next change makes the kept picture, whole; the one after redraws only a part.
    img->object().rect().set_anchored_position({200, 0});
    loop.run_frame();
    ASSERT_NE(display->frame_picture(), nullptr);
    EXPECT_EQ(stats().presented, 2u);
    EXPECT_EQ(stats().partial, 0u);
    img->object().rect().set_anchored_position({300, 0});
    loop.run_frame();
    EXPECT_EQ(stats().partial, 1u);
    // The old place spans x from 150 to 250 and the new one from 250 to 350, together about 200 x
    // 100 = 20,000 pixels, below the limit of 41,472.
    EXPECT_LT(stats().last_pixels, 1920u * 1080u / 50u);
    auto parts = kept();
    shown = window_pixels();
    auto all = whole();
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(differing(*parts, *all), 0);
    EXPECT_EQ(differing(*shown, *all), 0);
}

TEST_F(DisplayStart, HeldFramesDrawNothingAndTheFrameAfterTheHoldIsWhole) {
    display->hold_frames(true);
    Image* img = image("Red", nullptr, {0, 0}, {100, 100}, kRed);
    // There is a new image to show, yet the hold wins: all five frames count as skipped.
    for (int i = 0; i < 5; ++i) loop.run_frame();
    EXPECT_EQ(stats().presented, 0u);
    EXPECT_EQ(stats().skipped, 5u);
    display->hold_frames(false);
    loop.run_frame();
    EXPECT_EQ(stats().presented, 1u);
    // The image was created before these held frames, and its appearance must not be lost with
    // them.
    EXPECT_TRUE(near_color(window_pixels()->pixel(960, 540), kRed));
    loop.run_frame();
    EXPECT_EQ(stats().presented, 1u) << "nothing changed after the hold";

    // A hold later in a run: what changes meanwhile is not shown; afterwards all is redrawn.
    img->object().rect().set_anchored_position({200, 0});
    loop.run_frame();
    const auto presented = stats().presented;
    display->hold_frames(true);
    img->object().rect().set_anchored_position({-200, 0});
    loop.run_frame();
    loop.run_frame();
    EXPECT_EQ(stats().presented, presented);
    display->hold_frames(false);
    loop.run_frame();
    EXPECT_EQ(stats().presented, presented + 1);
    EXPECT_EQ(stats().last_pixels, 1920u * 1080u);
    EXPECT_TRUE(near_color(window_pixels()->pixel(960 - 200, 540), kRed));
    // The image stood here before the hold, so this place must have been cleared.
    EXPECT_TRUE(near_color(window_pixels()->pixel(960 + 200, 540), kBlack));
}

TEST(DisplayListDamage, ChangedItemsSpoilTheirOldAndNewBounds) {
    const PixelRect whole{0, 0, 1000, 1000};
    // Three vertices are enough, since the expected damage follows the bounding box of an item,
    // here w wide and h high.
    auto quad = [](float x, float y, float w, float h) {
        const SDL_Color c{255, 255, 255, 255};
        return std::vector<SDL_Vertex>{
            {{x, y}, c, {0, 0}}, {{x + w, y}, c, {1, 0}}, {{x, y + h}, c, {0, 1}}};
    };
    struct Item {
        std::uint64_t id;
        float x, y;
    };
    // Each item is begun, given its batch and finished before the next. The id ties an item to its
    // counterpart in the other list, so the same id at another place counts as moved.
    auto list = [&](std::vector<Item> items) {
        DisplayList l;
        for (const Item& it : items) {
            l.begin_item(it.id, std::nullopt);
            l.add_batch(nullptr, quad(it.x, it.y, 10, 10));
            l.finish_item(l.items_of(-1), whole);
        }
        return l;
    };
    // A 10 x 10 item at (100, 100) spoils 12 x 12 pixels from (99, 99), one more on each side.
    // Moved by 4, its old and new bounds join to 99 to 115, 16 wide. When two items swap order,
    // the bounds of one suffice, because they contain the overlap, where alone the picture can
    // differ.
    struct Case {
        const char* what;
        std::vector<Item> before, after;
        std::vector<PixelRect> damage;
    } cases[] = {
        {"unchanged", {{1, 100, 100}, {2, 500, 500}}, {{1, 100, 100}, {2, 500, 500}}, {}},
        {"appeared", {{1, 100, 100}}, {{1, 100, 100}, {2, 500, 500}}, {{499, 499, 12, 12}}},
        {"went", {{1, 100, 100}, {2, 500, 500}}, {{1, 100, 100}}, {{499, 499, 12, 12}}},
        {"moved a little: one rectangle", {{1, 100, 100}}, {{1, 104, 100}}, {{99, 99, 16, 12}}},
        {"moved far: two rectangles",
         {{1, 100, 100}},
         {{1, 800, 100}},
         {{99, 99, 12, 12}, {799, 99, 12, 12}}},
        {"order swapped",
         {{1, 100, 100}, {2, 105, 100}},
         {{2, 105, 100}, {1, 100, 100}},
         {{99, 99, 12, 12}}},
    };
    for (const Case& c : cases) {
        auto damage = DisplayList::damage(list(c.before), list(c.after));
        // The comparison below depends on order, so both sides are put in order of x. The case
        // with two rectangles has different x values, which makes the result definite.
        std::sort(damage.begin(), damage.end(),
                  [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
        EXPECT_EQ(damage, c.damage) << c.what;
    }
}

TEST(DisplayListDamage, RectanglesMergeWhereOneCostsLittleMoreThanTwo) {
    // Merging is a matter of area. The two overlapping squares cover 20,000 pixels one by one but
    // 12,100 as one rectangle, while the far pair would grow from 200 to 510 x 510 = 260,100. With
    // a limit of two, the first pair is joined because it adds just 100 pixels.
    struct Case {
        const char* what;
        std::vector<PixelRect> in;
        std::size_t max;
        std::vector<PixelRect> out;
    } cases[] = {
        {"far apart stay apart",
         {{0, 0, 10, 10}, {500, 500, 10, 10}},
         8,
         {{0, 0, 10, 10}, {500, 500, 10, 10}}},
        {"overlapping much merge", {{0, 0, 100, 100}, {10, 10, 100, 100}}, 8, {{0, 0, 110, 110}}},
        {"inside merges", {{0, 0, 100, 100}, {20, 20, 10, 10}}, 8, {{0, 0, 100, 100}}},
        {"touching neighbours merge",
         {{0, 0, 100, 100}, {100, 0, 100, 100}},
         8,
         {{0, 0, 200, 100}}},
        {"too many: the cheapest pairs merge",
         {{0, 0, 10, 10}, {20, 0, 10, 10}, {500, 500, 10, 10}},
         2,
         {{0, 0, 30, 10}, {500, 500, 10, 10}}},
        {"empty ones go", {{0, 0, 0, 10}, {5, 5, 10, 10}}, 8, {{5, 5, 10, 10}}},
    };
    for (const Case& c : cases) {
        auto out = DisplayList::merge(c.in, c.max);
        // Sorted for the same reason as above: the order in which rectangles come back is not
        // under test.
        std::sort(out.begin(), out.end(),
                  [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
        EXPECT_EQ(out, c.out) << c.what;
    }
}

}  // namespace
}  // namespace pelumo::testing
