// The app's window on SDL2: resizable, 1280 x 720 unless told otherwise, optionally fullscreen.
// Headless it is a hidden window of SDL's offscreen video driver (no display needed), sized like
// the design space, with OpenGL through EGL where Mesa provides it. Polling turns SDL's events
// into the engine's input (pointer and back key), reports size changes, and turns a close of the
// window into the app's quit.
#pragma once

#include <SDL2/SDL_video.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/input/sdl_input.h"

namespace pelumo {

struct WindowOptions {
    bool headless = false;
    bool fullscreen = false;
    // 0: 1280 x 720 in a window, 1920 x 1080 headless.
    int width = 0;
    int height = 0;
    std::string title = "pelumo";
};

class Window {
public:
    // Starts SDL's video (on the offscreen driver when headless) and opens the window; null with
    // an error line when it cannot.
    static std::unique_ptr<Window> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }
    bool headless() const { return headless_; }
    // Whether the window was made for OpenGL (false: only the software renderer can draw).
    bool opengl() const { return opengl_; }
    // Whether a presented frame stays in the back buffer until it is drawn over, so the next
    // frame need only draw what changed. Headless yes: the offscreen driver draws into a single
    // buffer (an EGL pbuffer, which presenting leaves alone, or a plain surface). A real window
    // only when its EGL surface granted it (keep_presented_frames()).
    bool keeps_presented_frame() const { return (headless_ || preserved_) && !forget_frames_; }
    // Draws as into a window that keeps nothing across presents (on: every frame is drawn into
    // a kept picture and copied whole), as where a surface loses its contents.
    void set_forgets_presented_frames(bool on) { forget_frames_ = on; }
    // Asks the window's EGL surface, once its GL context is current (SDL draws through EGL: on
    // X11 the window asks SDL for EGL rather than GLX), to keep the back buffer's contents
    // across presents (EGL_BUFFER_PRESERVED); true when the surface does so. Without EGL, or a
    // config that cannot, nothing changes and the caller presents whole frames.
    bool keep_presented_frames();
    int width() const;
    int height() const;
    void set_fullscreen(bool on);
    bool fullscreen() const;

    // Handles every pending SDL event: input goes to `input` (when set), a size change calls
    // `on_resize` with the drawable size, a close (or SDL's quit) calls `on_close`.
    void poll(Input* input);
    std::function<void(int width, int height)> on_resize;
    std::function<void()> on_close;
    // The window's contents were lost (uncovered, restored): the next frame must be drawn.
    std::function<void()> on_exposed;
    // Queues a close request for this window, as its close button does; the next poll sees it.
    void push_close_request();

private:
    Window(SDL_Window* window, bool headless, bool opengl);
    SDL_Window* window_;
    bool headless_;
    bool opengl_;
    bool preserved_ = false;
    bool forget_frames_ = false;
    std::unique_ptr<SdlInputFeeder> feeder_;
    Input* feeder_input_ = nullptr;
};

}  // namespace pelumo
