// The window's events: pointer and back key reach the input, text input is on while something
// is edited, a close asks the loop to quit, a size change resizes the scene's canvases.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "render_fixture.h"

namespace pelumo::testing {
namespace {

using WindowEvents = RenderFixture;

void push_window_event(SDL_Window* w, Uint8 kind, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    SDL_PushEvent(&e);
}

TEST_F(WindowEvents, PointerAndBackKeyReachTheInput) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 200;
    SDL_PushEvent(&down);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    loop.run_frame();
    input.begin_frame();
    EXPECT_TRUE(input.pointer_held());
    EXPECT_EQ(input.pointer_position(), (Vec2{100, 200}));
    EXPECT_TRUE(input.back_pressed_this_frame());
}

// Text events come only while something is edited (on a phone the on-screen keyboard shows
// just then): the window turns SDL's text input on and off with what the input asks for.
TEST_F(WindowEvents, TextInputIsOnOnlyWhileSomethingIsEdited) {
    loop.run_frame();
    EXPECT_FALSE(SDL_IsTextInputActive());
    input.want_text_entry(true);
    loop.run_frame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    loop.run_frame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    input.want_text_entry(false);
    loop.run_frame();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowEvents, ClosingTheWindowRunsTheQuitPath) {
    bool quit_hook = false;
    loop.add_hook(FramePhase::Quit, [&] { quit_hook = true; });
    push_window_event(display->window().handle(), SDL_WINDOWEVENT_CLOSE);
    loop.run_frame();
    EXPECT_TRUE(loop.quit_requested());
    loop.run_quit_hooks();
    EXPECT_TRUE(quit_hook);
}

TEST_F(WindowEvents, SceneCoversTheDrawableArea) {
    EXPECT_EQ(scene.screen().width, display->renderer().output_width());
    EXPECT_EQ(scene.screen().height, display->renderer().output_height());
    SDL_SetWindowSize(display->window().handle(), 960, 540);
    push_window_event(display->window().handle(), SDL_WINDOWEVENT_SIZE_CHANGED, 960, 540);
    loop.run_frame();
    EXPECT_EQ(scene.screen().width, display->renderer().output_width());
    EXPECT_EQ(scene.screen().height, display->renderer().output_height());
}

}  // namespace
}  // namespace pelumo::testing
