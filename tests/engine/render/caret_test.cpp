// A text input's caret: it blinks on the frame clock while the input has focus, stands after the
// last character shown (or where the first would go), is hidden without focus, and each toggle
// redraws the caret's rectangle and nothing more, ending as a whole redraw would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/ui/text_input.h"
#include "render_fixture.h"

namespace pelumo::testing {
namespace {

struct Caret : RenderFixture {
    static constexpr Color kField{0.2f, 0.2f, 0.6f, 1};
    static constexpr Color kInk{1, 1, 0, 1};
    // Frames of the blink's half period at the fixture's 0.02 s a frame.
    static constexpr int kHalf = 25;

    TextInput* input = nullptr;
    Text* shown = nullptr;

    // An input field 600 x 80 at `centre`, its text inset 20 on each side, like the sign-in
    // panel's inputs.
    TextInput* field(Vec2 centre, Text::Alignment align = Text::Alignment::Left) {
        Image* back = image("Field", nullptr, centre, {600, 80}, kField);
        SceneObject* o = &back->object();
        SceneObject* t = scene.create_object("Text", o);
        t->rect().set_anchor_min({0, 0});
        t->rect().set_anchor_max({1, 1});
        t->rect().set_size_delta({-40, 0});
        shown = t->add_component<Text>();
        shown->set_font_size(40);
        shown->set_color(kInk);
        shown->set_alignment(align);
        shown->set_vertical_alignment(Text::VerticalAlignment::Middle);
        input = o->add_component<TextInput>();
        input->set_text_object(t);
        return input;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    // The caret's rectangle in window pixels.
    PixelRect caret_pixels() const {
        const Rect c = *input->caret_rect();
        const Affine2D& m = input->rect().world_matrix();  // to window pixels, y down
        const Vec2 a = m.apply({c.x, c.y + c.height});
        const Vec2 b = m.apply({c.x + c.width, c.y});
        const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
        return PixelRect{x0, y0, static_cast<int>(std::ceil(b.x)) - x0,
                         static_cast<int>(std::ceil(b.y)) - y0};
    }
    // Ink-coloured pixels in a window-pixel rectangle of the kept frame.
    int ink_in(const Texture& frame, PixelRect r) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (near_color(frame.pixel(x, y), kInk))
                    ++n;
        return n;
    }
};

TEST_F(Caret, BlinksOnTheClockWhileFocusedAndHidesWithoutFocus) {
    field({0, 0});
    input->set_text("138");
    frames(3);
    EXPECT_FALSE(input->caret_shown()) << "no caret without focus";

    input->focus();
    frames(1);
    ASSERT_TRUE(input->caret_shown());
    const PixelRect caret = caret_pixels();
    EXPECT_GT(ink_in(*kept(), caret), caret.w * caret.h / 2) << "drawn in the text's colour";

    // Half a second on, half a second off, on again.
    std::vector<bool> seen;
    for (int half = 0; half < 4; ++half) {
        frames(kHalf);
        seen.push_back(input->caret_shown());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
    frames(kHalf);
    ASSERT_FALSE(input->caret_shown());
    EXPECT_EQ(ink_in(*kept(), caret), 0) << "off: the field shows through";

    // An edit shows it at once, at the new end, and starts the blink again.
    input->set_text("1380");
    frames(1);
    EXPECT_TRUE(input->caret_shown());
    EXPECT_GT(caret_pixels().x, caret.x);
    frames(kHalf - 2);
    EXPECT_TRUE(input->caret_shown());

    input->end_edit();
    frames(1);
    EXPECT_FALSE(input->caret_shown());
    frames(3 * kHalf);
    EXPECT_FALSE(input->caret_shown()) << "stays hidden";
    EXPECT_EQ(ink_in(*kept(), caret_pixels()), 0);

    // Focus leaves with the input going inactive, and with an input that cannot be edited.
    input->focus();
    frames(1);
    input->set_interactable(false);
    frames(1);
    EXPECT_FALSE(input->caret_shown());
}

TEST_F(Caret, StandsAfterTheLastShownCharacter) {
    struct Case {
        const char* what;
        Text::Alignment align;
        std::string text;
        TextInput::ContentType type;
        // Where the caret's left edge may be, in window pixels relative to the field's
        // centre; unset: just right of the rightmost ink of the text.
        std::optional<std::pair<int, int>> expected;
    } cases[] = {
        {"left, typed", Text::Alignment::Left, "13800", TextInput::ContentType::Standard, {}},
        {"centred, typed", Text::Alignment::Center, "138", TextInput::ContentType::Standard, {}},
        {"right, typed", Text::Alignment::Right, "138", TextInput::ContentType::Standard, {}},
        {"password: after the stars",
         Text::Alignment::Left,
         "secret",
         TextInput::ContentType::Password,
         {}},
        {"ideographs", Text::Alignment::Left, "床前明月", TextInput::ContentType::Standard, {}},
        {"empty, left: at the start", Text::Alignment::Left, "", TextInput::ContentType::Standard,
         std::pair{-281, -278}},
        {"empty, centred: in the middle", Text::Alignment::Center, "",
         TextInput::ContentType::Standard, std::pair{-3, 2}},
        {"empty, right: at the end", Text::Alignment::Right, "", TextInput::ContentType::Standard,
         std::pair{274, 280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field({0, 0}, c.align);
        input->set_content_type(c.type);
        input->set_text(c.text);
        input->focus();
        frames(1);
        ASSERT_TRUE(input->caret_shown());
        const PixelRect caret = caret_pixels();
        // Upright and as tall as a line of the font, inside the field.
        EXPECT_GE(caret.h, 40);
        EXPECT_LE(caret.h, 70);
        EXPECT_GE(caret.y, 540 - 40);
        EXPECT_LE(caret.y + caret.h, 540 + 40);
        EXPECT_LE(caret.w, 4);
        if (c.expected) {
            EXPECT_GE(caret.x - 960, c.expected->first);
            EXPECT_LE(caret.x - 960, c.expected->second);
        } else {
            // The text alone, drawn whole: its rightmost ink.
            input->end_edit();
            draw();
            int right = -1;
            for (int y = caret.y; y < caret.y + caret.h; ++y)
                for (int x = 0; x < 1920; ++x)
                    if (near_color(picture->pixel(x, y), kInk, 0.3f))
                        right = std::max(right, x);
            ASSERT_GE(right, 0) << "the text is drawn";
            EXPECT_GE(caret.x, right - 1);
            EXPECT_LE(caret.x, right + 8);
        }
        input->object().destroy();
        frames(1);
    }
}

TEST_F(Caret, TrailingSpacesMoveTheCaretOn) {
    field({0, 0});
    input->set_text("ab");
    input->focus();
    frames(1);
    const float without = input->caret_rect()->x;
    input->set_text("ab  ");
    frames(1);
    const float with = input->caret_rect()->x;
    EXPECT_GT(with - without, 10.0f) << "two spaces at size 40";
}

TEST_F(Caret, AnIdleFocusedInputRedrawsOnlyTheCaret) {
    image("Backdrop", nullptr, {0, 0}, {1920, 1080}, Color{0.9f, 0.9f, 0.9f, 1});
    field({0, 200});
    input->set_text("13800138000");
    input->focus();
    frames(3);
    const PixelRect caret = caret_pixels();
    const auto start = stats();

    // Four seconds idle: eight toggles, each one frame drawn, and only around the caret.
    int drawn = 0;
    for (int i = 0; i < 200; ++i) {
        const auto before = stats().presented;
        loop.run_frame();
        if (stats().presented == before)
            continue;
        ++drawn;
        const auto& rects = display->scene_renderer().last_changes();
        ASSERT_EQ(rects.size(), 1u) << "frame " << i;
        const PixelRect& r = rects.front();
        EXPECT_LE(r.x, caret.x);
        EXPECT_LE(r.y, caret.y);
        EXPECT_GE(r.x + r.w, caret.x + caret.w);
        EXPECT_GE(r.y + r.h, caret.y + caret.h);
        EXPECT_LE(r.w, caret.w + 4) << "the caret's rectangle and nothing more";
        EXPECT_LE(r.h, caret.h + 4);
    }
    EXPECT_EQ(drawn, 8);
    EXPECT_EQ(stats().partial - start.partial, 8u);
    EXPECT_EQ(stats().skipped - start.skipped, 192u);
}

// Drawn in parts over many toggles, edits and moves, the kept frame equals a whole redraw.
TEST_F(Caret, ManyTogglesDrawnInPartsEndAsAWholeRedraw) {
    image("Backdrop", nullptr, {0, 0}, {1920, 1080}, Color{0.3f, 0.4f, 0.3f, 1});
    TextInput* phone = field({0, 250});
    TextInput* code = field({0, -150}, Text::Alignment::Center);
    code->set_content_type(TextInput::ContentType::Password);
    phone->focus();
    const std::string digits = "13800138000";
    int checked = 0;
    for (int frame = 0; frame < 400; ++frame) {
        if (frame % 37 == 0 && frame < 37 * 12)
            phone->set_text(digits.substr(0, static_cast<std::size_t>(frame / 37)));
        if (frame == 200)
            code->focus();
        if (frame > 200 && frame % 45 == 0)
            code->type("7");
        if (frame == 300)
            code->object().rect().set_anchored_position({120, -150});
        loop.run_frame();
        if (frame % 33 == 32 || frame == 399) {
            auto parts = kept();
            auto all = whole();
            ASSERT_NE(parts, nullptr);
            ASSERT_NE(all, nullptr);
            EXPECT_EQ(differing(*parts, *all), 0) << "frame " << frame;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 13);
    EXPECT_GT(stats().partial, 20u) << "the toggles were drawn in parts";
}

}  // namespace
}  // namespace pelumo::testing
