// State and events of the controls: image, text, toggle, slider, scroll bar, text input.
#include <functional>

#include "engine/input/sdl_input.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;
using Controls = UiFixture;

// A 300 x 60 text input at `at` that shows its text in a child text object.
TextInput* text_input(UiFixture& ui, const std::string& name, Vec2 at) {
    // A null parent makes box hang the input directly under the canvas, so `at` counts from the
    // canvas centre.
    SceneObject* o = ui.box(name, nullptr, at, {300, 60});
    SceneObject* shown = ui.scene.create_object("Text", o);
    shown->add_component<Text>();
    auto* in = o->add_component<TextInput>();
    in->set_text_object(shown);
    return in;
}

TEST_F(Controls, ImageFillSpritesAndNativeSize) {
    SceneObject* o = box("Img", nullptr, {0, 0}, {100, 100});
    Image* img = o->get_component<Image>();
    // The fill amount is clamped to 0..1 rather than refused: 1.5 is stored as 1 and -1 as 0.
    img->set_fill_amount(1.5f);
    EXPECT_EQ(img->fill_amount(), 1.0f);
    img->set_fill_amount(-1);
    EXPECT_EQ(img->fill_amount(), 0.0f);

    auto tex = Texture::solid(64, 32, Color::white(), "sheet");
    auto wide = std::make_shared<Sprite>(Sprite{"wide", tex, {0, 0, 64, 32}});
    SpriteAtlas atlas("icons", {wide});
    auto log = LogCapture::attach();
    // stderr is silenced around the one lookup that is expected to fail. The capture attached
    // above still receives the message, which the check below relies on.
    Log::set_stderr(false);
    EXPECT_FALSE(img->set_sprite_from_atlas(atlas, "nope"));
    Log::set_stderr(true);
    EXPECT_TRUE(log->contains("atlas \"icons\" has no sprite \"nope\""));
    // Taken after the failed lookup, so the growth checked below comes from setting the sprite
    // that was found.
    const auto v = o->visual_version();
    ASSERT_TRUE(img->set_sprite_from_atlas(atlas, "wide"));
    EXPECT_EQ(img->sprite(), wide);
    EXPECT_GT(o->visual_version(), v);

    img->set_preserve_aspect(true);  // 64 x 32 in 100 x 100: 100 x 50, centred
    // The scale is the smaller of 100/64 and 100/32, which is 1.5625, giving 100 x 50. The
    // rectangle is measured around the object's centre, so its lower edge lies at -25.
    const Rect drawn = img->drawn_rect();
    EXPECT_FLOAT_EQ(drawn.width, 100);
    EXPECT_FLOAT_EQ(drawn.height, 50);
    EXPECT_FLOAT_EQ(drawn.y, -25);
    // This resizes the object itself to the sprite's 64 x 32, where preserving the aspect changed
    // just the drawn area inside it.
    img->set_native_size();
    EXPECT_EQ(o->rect().size(), (Vec2{64, 32}));
}

TEST_F(Controls, TextShowsTagsFreeContentAndCounts) {
    Text* t = scene.create_object("Label", canvas)->add_component<Text>();
    // The tag splits the text in two spans, the coloured first character and the other four. The
    // count is of shown characters, so neither tag letters nor UTF-8 bytes add to it.
    t->set_text("<#ff0000>学</color>而时习之");
    EXPECT_EQ(t->shown_text(), "学而时习之");
    EXPECT_EQ(t->character_count(), 5u);
    EXPECT_EQ(t->spans().size(), 2u);
    // Switching rich text off reinterprets the text already set: the tags become ordinary
    // characters and everything falls into one span.
    t->set_rich_text(false);
    EXPECT_EQ(t->shown_text(), "<#ff0000>学</color>而时习之");
    EXPECT_EQ(t->spans().size(), 1u);
}

TEST_F(Controls, ToggleFlipsOnClickAndShowsItsCheckmark) {
    SceneObject* o = box("Toggle", nullptr, {0, 0}, {100, 100});
    SceneObject* mark = scene.create_object("Check", o);
    auto* toggle = o->add_component<Toggle>();
    toggle->set_checkmark(mark);
    std::vector<bool> heard;
    toggle->on_value_changed.add_listener([&](bool v) { heard.push_back(v); });
    // A new toggle starts on, so the first tap switches it off.
    EXPECT_TRUE(mark->active_self());
    tap(window({0, 0}));
    EXPECT_FALSE(toggle->is_on());
    EXPECT_FALSE(mark->active_self());
    toggle->set_is_on(false);  // no change: no event
    // The silent setter still updates the checkmark but calls no listener, which is why the tap's
    // `false` stays the single recorded event.
    toggle->set_is_on_without_notify(true);
    EXPECT_TRUE(mark->active_self());
    EXPECT_EQ(heard, (std::vector<bool>{false}));
}

TEST_F(Controls, SliderValueRangeEventsAndPointer) {
    SceneObject* o = box("Loading", nullptr, {0, 0}, {400, 40});
    SceneObject* area = scene.create_object("FillArea", o);
    // Anchors at opposite corners with a zero size delta make the area exactly as large as the
    // slider, 400 x 40. The fill, also with a zero delta, then gets its width from its anchors
    // alone: half of 400 is 200.
    area->rect().set_anchors({0, 0}, {1, 1});
    area->rect().set_size_delta({0, 0});
    SceneObject* fill = scene.create_object("Fill", area);
    fill->rect().set_size_delta({0, 0});
    auto* slider = o->add_component<Slider>();
    slider->set_fill(fill);
    std::vector<float> heard;
    slider->on_value_changed.add_listener([&](float v) { heard.push_back(v); });

    slider->set_value(0.5f);
    EXPECT_EQ(fill->rect().anchor_max().x, 0.5f);
    EXPECT_FLOAT_EQ(fill->rect().size().x, 200.0f);
    slider->set_value(2.0f);  // clamped
    EXPECT_EQ(slider->value(), 1.0f);
    slider->set_value(1.0f);  // no change: no event
    slider->set_value_without_notify(0.25f);
    // The listener hears the clamped 1.0, not the requested 2.0. Neither the repeated value nor
    // the silent 0.25 leaves an entry.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f}));

    slider->set_range(0, 10);
    // Whole numbers round to the nearest step inside the new range, so 3.4 becomes 3.
    slider->set_whole_numbers(true);
    slider->set_value(3.4f);
    EXPECT_EQ(slider->value(), 3.0f);

    // The slider spans -200 to 200 in design units, so 100 lies at (100 + 200) / 400 = 0.75, which
    // is 7.5 in the range 0 to 10.
    input.pointer_down(window({100, 0}));  // three quarters along
    loop.run_frame();
    EXPECT_EQ(slider->value(), 8.0f);  // 7.5 rounded
    // The pointer is now 100 units beyond the left end. The drag goes on outside the slider, and
    // the value stops at the minimum.
    input.pointer_move(window({-300, 0}));
    loop.run_frame();
    EXPECT_EQ(slider->value(), 0.0f);
    // Releasing ends the drag, so the tap below starts as a new press.
    input.pointer_up(window({-300, 0}));
    loop.run_frame();

    slider->set_interactable(false);
    // The tap lands at the right end, far from the current value 0, so a slider that still reacted
    // would show it.
    tap(window({200, 0}));
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(Controls, ScrollBarHandleSizeAndValue) {
    SceneObject* o = box("Bar", nullptr, {0, 0}, {20, 400});
    SceneObject* handle = scene.create_object("Handle", o);
    auto* bar = o->add_component<ScrollBar>();
    bar->set_direction(SlideDirection::BottomToTop);
    bar->set_handle(handle);
    // A handle of size 0.25 leaves 0.75 of the bar to travel. Value 1 puts its lower edge at 0.75
    // and its upper edge at 1.
    bar->set_size(0.25f);
    bar->set_value(1.0f);
    EXPECT_FLOAT_EQ(handle->rect().anchor_min().y, 0.75f);
    EXPECT_FLOAT_EQ(handle->rect().anchor_max().y, 1.0f);
    // Three steps allow the values 0, 0.5 and 1, and 0.3 is nearer to 0.5 than to 0.
    bar->set_number_of_steps(3);
    bar->set_value(0.3f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    bar->set_direction(SlideDirection::TopToBottom);
    bar->set_number_of_steps(0);
    bar->set_value(0.0f);
    EXPECT_FLOAT_EQ(handle->rect().anchor_max().y, 1.0f) << "reversed: 0 at the top";
}

TEST_F(Controls, TextInputLimitsFiltersAndTellsOfChanges) {
    SceneObject* o = box("Phone", nullptr, {0, 0}, {300, 60});
    SceneObject* shown = scene.create_object("Text", o);
    Text* shown_text = shown->add_component<Text>();
    SceneObject* placeholder = scene.create_object("Placeholder", o);
    auto* in = o->add_component<TextInput>();
    in->set_text_object(shown);
    in->set_placeholder(placeholder);
    std::vector<std::string> changes, ends;
    in->on_value_changed.add_listener([&](const std::string& s) { changes.push_back(s); });
    in->on_end_edit.add_listener([&](const std::string& s) { ends.push_back(s); });
    // The placeholder is visible as long as the text is empty, and hides once text is set below.
    EXPECT_TRUE(placeholder->active_self());

    in->set_character_limit(11);
    in->set_content_type(TextInput::ContentType::IntegerNumber);
    // Filtering must come before the limit. Cutting the raw string at 11 would keep two spaces and
    // leave nine digits, while filtering first leaves thirteen, of which the first eleven stay.
    in->set_text("138 0013 8000 99");  // spaces dropped, cut at 11
    EXPECT_EQ(in->text(), "13800138000");
    EXPECT_EQ(shown_text->text(), "13800138000");
    EXPECT_FALSE(placeholder->active_self());
    // At the limit a typed character is dropped without an event, so the backspace removes the
    // last 0 of the original number and is the second recorded change.
    in->type("5");  // full
    in->backspace();
    EXPECT_EQ(in->text(), "1380013800");
    in->set_text("1380013800");  // same: no event
    EXPECT_EQ(changes, (std::vector<std::string>{"13800138000", "1380013800"}));

    tap(window({0, 0}));
    EXPECT_EQ(TextInput::focused(), in);
    // Ending the edit clears the shared focus and reports the final text once.
    in->end_edit();
    EXPECT_EQ(TextInput::focused(), nullptr);
    EXPECT_EQ(ends, (std::vector<std::string>{"1380013800"}));

    // Masking affects the shown text, with one asterisk for each of the ten characters.
    in->set_content_type(TextInput::ContentType::Password);
    EXPECT_EQ(shown_text->text(), "**********");
    in->set_content_type(TextInput::ContentType::Standard);
    // The limit counts characters, not bytes. Each of these ideographs takes three bytes in UTF-8,
    // so a limit in bytes would leave just one of them.
    in->set_character_limit(3);
    in->set_text("床前明月光");
    EXPECT_EQ(in->text(), "床前明");
}

// What a keyboard types reaches the input being edited, through SDL's events: characters (kept
// to what the content type allows), backspace also while held, and enter, which ends editing.
TEST_F(Controls, TheKeyboardTypesIntoTheFocusedInputOnly) {
    auto make = [&](const std::string& name, Vec2 at) {
        TextInput* in = text_input(*this, name, at);
        in->set_content_type(TextInput::ContentType::IntegerNumber);
        return in;
    };
    // The inputs are 60 high and their centres 200 apart, so a tap on one centre cannot touch the
    // other.
    TextInput* phone = make("Phone", {0, 100});
    TextInput* code = make("Code", {0, -100});
    std::vector<std::string> ends;
    phone->on_end_edit.add_listener([&](const std::string& s) { ends.push_back(s); });

    // The feeder writes into the fixture's own input, so events take the same path to the focused
    // control as the taps do, and take effect when a frame runs.
    SdlInputFeeder feeder(input);
    auto typed = [&](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // SDL_strlcpy cuts text that is too long for the event's fixed buffer and still ends it
        // with a zero.
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        EXPECT_TRUE(feeder.feed(e, 1920, 1080));
    };
    auto key = [&](SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        // SDL marks the key-down events it sends for a held key with a nonzero repeat.
        e.key.repeat = repeat ? 1 : 0;
        EXPECT_TRUE(feeder.feed(e, 1920, 1080));
    };

    typed("9");  // nothing is being edited
    // This frame uses up the 9 while nothing has focus, so it does not turn up in the input that
    // is tapped next.
    loop.run_frame();
    EXPECT_EQ(phone->text(), "");
    EXPECT_EQ(code->text(), "");

    tap(window({0, 100}));
    ASSERT_EQ(TextInput::focused(), phone);
    // Everything up to the next frame is queued and applied in order: 138 without the letter, then
    // 1 after two backspaces, then 180.
    typed("13a8");  // the letter is not a digit
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE, true);  // held: it repeats
    typed("80");
    loop.run_frame();
    EXPECT_EQ(phone->text(), "180");
    EXPECT_EQ(code->text(), "");
    EXPECT_TRUE(ends.empty());

    // Enter and the 7 arrive in the same frame, so their order has to be kept: the 7 finds no
    // focused input and is lost.
    key(SDLK_RETURN);
    typed("7");  // after enter, editing has ended
    loop.run_frame();
    EXPECT_EQ(ends, (std::vector<std::string>{"180"}));
    EXPECT_EQ(TextInput::focused(), nullptr);
    EXPECT_EQ(phone->text(), "180");
    EXPECT_EQ(code->text(), "");
}

// The platform's text input (a phone's on-screen keyboard) is asked for while an input is being
// edited, through a change of focus from one input to another, and not after editing ends,
// however it ends.
TEST_F(Controls, TextEntryIsWantedExactlyWhileAnInputIsEdited) {
    TextInput* phone = text_input(*this, "Phone", {0, 100});
    TextInput* code = text_input(*this, "Code", {0, -100});
    loop.run_frame();
    EXPECT_FALSE(input.text_entry_wanted());

    struct Case {
        // Names the case in failure messages and also identifies the last one, after which the
        // loop must stop.
        const char* how;
        std::function<void()> end;
    };
    // Destroying stands last because the other endings can be undone and leave the input usable
    // for the next round.
    const Case cases[] = {
        {"enter", [&] { code->end_edit(); }},
        {"disabled", [&] { code->set_enabled(false); }},
        {"object hidden", [&] { code->object().set_active(false); }},
        {"destroyed", [&] { code->object().destroy(); }},
    };
    for (const Case& c : cases) {
        // Each round starts in one input and moves to the other, so the request for text entry has
        // to survive the change of focus before the ending is tried.
        tap(window({0, 100}));
        ASSERT_EQ(TextInput::focused(), phone) << c.how;
        EXPECT_TRUE(input.text_entry_wanted()) << c.how;
        tap(window({0, -100}));
        ASSERT_EQ(TextInput::focused(), code) << c.how;
        EXPECT_TRUE(input.text_entry_wanted()) << "moving from one input to another";
        c.end();
        // The checks wait for one frame, so an ending may take effect within that frame.
        loop.run_frame();
        EXPECT_EQ(TextInput::focused(), nullptr) << c.how;
        EXPECT_FALSE(input.text_entry_wanted()) << c.how;
        // `code` must not be touched once its object is destroyed, so the loop leaves before the
        // lines that restore it.
        if (std::string(c.how) == "destroyed")
            break;
        // Restores whichever of the two states the case changed, since a disabled or hidden input
        // could not take focus in the next round. For the other cases these calls change nothing.
        code->set_enabled(true);
        code->object().set_active(true);
    }
}

}  // namespace
}  // namespace pelumo
