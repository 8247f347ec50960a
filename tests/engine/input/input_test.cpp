// The primary pointer and the back key as a frame sees them.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/sdl_input.h"

namespace pelumo {
namespace {

// Pointer calls only queue events; begin_frame turns them into the state of one frame. The delta
// runs from the position at the last frame, not from the last event: the first is (15, 12), not
// the (5, 2) between press and move.
TEST(Input, PerFrameStateOfThePointer) {
    Input in;
    in.pointer_down({10, 10});
    in.pointer_move({15, 12});
    in.begin_frame();
    EXPECT_TRUE(in.pointer_pressed_this_frame());
    EXPECT_TRUE(in.pointer_held());
    EXPECT_EQ(in.pointer_position(), (Vec2{15, 12}));
    EXPECT_EQ(in.pointer_delta(), (Vec2{15, 12}));  // from the previous position (origin)

    in.pointer_move({20, 20});
    in.begin_frame();
    EXPECT_FALSE(in.pointer_pressed_this_frame());
    EXPECT_EQ(in.pointer_delta(), (Vec2{5, 8}));

    in.begin_frame();
    EXPECT_EQ(in.pointer_delta(), (Vec2{0, 0}));
    EXPECT_TRUE(in.pointer_held());

    in.pointer_up({20, 20});
    in.begin_frame();
    EXPECT_TRUE(in.pointer_released_this_frame());
    EXPECT_FALSE(in.pointer_held());
    in.begin_frame();
    EXPECT_FALSE(in.pointer_released_this_frame());
}

// Both flags are set although `held` is already false, so code that polls only `held` would miss
// such a tap.
TEST(Input, ATapWithinOneFrameIsBothPressAndRelease) {
    Input in;
    in.pointer_down({1, 1});
    in.pointer_up({1, 1});
    in.begin_frame();
    EXPECT_TRUE(in.pointer_pressed_this_frame());
    EXPECT_TRUE(in.pointer_released_this_frame());
    EXPECT_FALSE(in.pointer_held());
    EXPECT_EQ(in.frame_events().size(), 2u);
}

TEST(Input, OnlyThePrimaryPointerCounts) {
    Input in;
    in.pointer_down({1, 1});
    // Dropped while the first pointer is down, so it neither adds an event nor moves the position.
    in.pointer_down({50, 50});  // a second finger
    in.begin_frame();
    EXPECT_EQ(in.frame_events().size(), 1u);
    EXPECT_EQ(in.pointer_position(), (Vec2{1, 1}));
    in.pointer_up({1, 1});
    // An up without a press is dropped as well. The count of 1 also shows that begin_frame
    // discards the events of the frame before.
    in.pointer_up({1, 1});
    in.begin_frame();
    EXPECT_EQ(in.frame_events().size(), 1u);
}

TEST(Input, BackKeyIsPressedForOneFrame) {
    Input in;
    in.back_key();
    EXPECT_FALSE(in.back_pressed_this_frame()) << "not before the frame starts";
    in.begin_frame();
    EXPECT_TRUE(in.back_pressed_this_frame());
    in.begin_frame();
    EXPECT_FALSE(in.back_pressed_this_frame());
}

// feed() tells whether it took the event. The window size passed along matters for touches, whose
// positions arrive as fractions.
TEST(SdlInput, MouseTouchAndEscapeBecomeOnePointerAndTheBackKey) {
    Input in;
    SdlInputFeeder feed(in);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    EXPECT_TRUE(feed.feed(e, 800, 600));
    e.button.which = SDL_TOUCH_MOUSEID;  // synthesised from a touch: skipped
    EXPECT_FALSE(feed.feed(e, 800, 600));
    in.begin_frame();
    EXPECT_EQ(in.pointer_position(), (Vec2{100, 50}));

    // The mouse has to be released first: while it is held, the finger would count as a second
    // pointer and be ignored.
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = 100;
    up.button.y = 50;
    feed.feed(up, 800, 600);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: 0.5 of 800 is 400 and 0.25 of 600 is
    // 150. Mouse positions are already in pixels and pass unchanged.
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    EXPECT_TRUE(feed.feed(f, 800, 600));
    // Finger 7 is still down and stays the pointer, so another id is refused.
    f.tfinger.fingerId = 8;  // a second finger
    EXPECT_FALSE(feed.feed(f, 800, 600));
    in.begin_frame();
    EXPECT_EQ(in.pointer_position(), (Vec2{400, 150}));
    EXPECT_TRUE(in.pointer_held());

    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(feed.feed(k, 800, 600));
    in.begin_frame();
    EXPECT_TRUE(in.back_pressed_this_frame());
}

}  // namespace
}  // namespace pelumo
