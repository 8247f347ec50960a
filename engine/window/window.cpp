#include "engine/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/log.h"

namespace pelumo {

namespace {

// Mesa's software rasteriser (llvmpipe) starts a thread per core unless told otherwise; a few
// threads fill a 1920 x 1080 frame well inside the frame budget and cost a good deal less CPU
// than many that wait on each other. Only software GL reads the variable; a GPU driver ignores
// it, and a value set by the user is kept.
constexpr unsigned kSoftwareGlThreads = 4;

void choose_software_gl_threads() {
#ifdef PELUMO_SANITIZE
    // LeakSanitizer's scan at exit crashes now and then against a small llvmpipe thread pool;
    // sanitized builds keep Mesa's default.
    return;
#endif
    if (std::getenv("LP_NUM_THREADS"))
        return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(std::min(cores, kSoftwareGlThreads)).c_str(), 0);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options) {
    // Headless never needs a display, whatever the environment asks for; a window uses SDL's
    // own choice (or SDL_VIDEODRIVER) again.
    if (options.headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // On X11, GL through EGL rather than GLX: an EGL window surface can keep its contents across
    // presents (keep_presented_frames), so frames are drawn in parts straight into the window.
    // The environment's own SDL_VIDEO_X11_FORCE_EGL wins over this default.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, options.headless ? "0" : "1");
    choose_software_gl_threads();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("window: SDL video does not start: ") + SDL_GetError());
        return nullptr;
    }
    const bool sized = options.width > 0 && options.height > 0;
    int w = sized ? options.width : (options.headless ? 1920 : 1280);
    int h = sized ? options.height : (options.headless ? 1080 : 720);
    Uint32 flags = 0;
    if (options.headless) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
        if (options.fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // The 2D renderer uses neither a depth nor a stencil buffer: without them a 1920 x 1080
    // window spares a buffer of its size (4 MB or more) in a software GL.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, flags | SDL_WINDOW_OPENGL);
    if (!window && !options.headless) {
        // No EGL for this display: GLX as SDL would choose it.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags | SDL_WINDOW_OPENGL);
    }
    if (!window) {
        SDL_GL_ResetAttributes();  // a GL that offers nothing without them
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags | SDL_WINDOW_OPENGL);
    }
    bool opengl = window != nullptr;
    if (!window) {
        Log::warn(std::string("window: no OpenGL window (") + SDL_GetError() +
                  "); opening one for the software renderer");
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!window) {
        Log::error(std::string("window: the window does not open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    Log::info(std::string("window: ") + (options.headless ? "headless " : "") + std::to_string(w) +
              " x " + std::to_string(h) + " on SDL's \"" + SDL_GetCurrentVideoDriver() +
              "\" video driver");
    return std::unique_ptr<Window>(new Window(window, options.headless, opengl));
}

Window::Window(SDL_Window* window, bool headless, bool opengl)
    : window_(window), headless_(headless), opengl_(opengl) {}

bool Window::keep_presented_frames() {
    if (headless_ || preserved_)
        return true;
    // EGL's own entry points (not through SDL_GL_GetProcAddress: under GLX that hands out a
    // stub for any name). Without a current EGL surface SDL draws through something else.
    static constexpr int kDraw = 0x3059;             // EGL_DRAW
    static constexpr int kSwapBehavior = 0x3093;     // EGL_SWAP_BEHAVIOR
    static constexpr int kBufferPreserved = 0x3094;  // EGL_BUFFER_PRESERVED
    using GetCurrentDisplay = void* (*)();
    using GetCurrentSurface = void* (*)(int);
    using SurfaceAttrib = unsigned (*)(void*, void*, int, int);
    using QuerySurface = unsigned (*)(void*, void*, int, int*);
    void* egl = SDL_LoadObject("libEGL.so.1");
    if (!egl)
        return false;
    auto display =
        reinterpret_cast<GetCurrentDisplay>(SDL_LoadFunction(egl, "eglGetCurrentDisplay"));
    auto surface =
        reinterpret_cast<GetCurrentSurface>(SDL_LoadFunction(egl, "eglGetCurrentSurface"));
    auto set = reinterpret_cast<SurfaceAttrib>(SDL_LoadFunction(egl, "eglSurfaceAttrib"));
    auto query = reinterpret_cast<QuerySurface>(SDL_LoadFunction(egl, "eglQuerySurface"));
    void* dpy = display ? display() : nullptr;
    void* surf = dpy && surface ? surface(kDraw) : nullptr;
    int behaviour = 0;
    if (surf && set && query && set(dpy, surf, kSwapBehavior, kBufferPreserved) &&
        query(dpy, surf, kSwapBehavior, &behaviour) && behaviour == kBufferPreserved) {
        preserved_ = true;
        Log::info("window: presented frames are kept (EGL); frames are drawn in parts");
    }
    // libEGL stays loaded: SDL holds it while it draws through it, and unloading what SDL did
    // not load would only drop our reference.
    SDL_UnloadObject(egl);
    return preserved_;
}

Window::~Window() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

void Window::set_fullscreen(bool on) {
    if (headless_)
        return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::warn(std::string("window: fullscreen cannot change: ") + SDL_GetError());
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::push_close_request() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window_);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

void Window::poll(Input* input) {
    if (input != feeder_input_) {
        feeder_input_ = input;
        feeder_ = input ? std::make_unique<SdlInputFeeder>(*input) : nullptr;
    }
    if (input && input->text_entry_wanted() != (SDL_IsTextInputActive() == SDL_TRUE)) {
        // Text events come only while something is edited; on a phone this shows and hides
        // the on-screen keyboard.
        if (input->text_entry_wanted())
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    const Uint32 id = SDL_GetWindowID(window_);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                if (on_close)
                    on_close();
                continue;
            case SDL_WINDOWEVENT:
                if (event.window.windowID != id)
                    continue;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (on_close)
                        on_close();
                } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    if (on_resize)
                        on_resize(width(), height());
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_RESTORED ||
                           event.window.event == SDL_WINDOWEVENT_SHOWN) {
                    if (on_exposed)
                        on_exposed();
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input) {
                    input->reset();
                }
                continue;
            default:
                break;
        }
        if (feeder_)
            feeder_->feed(event, width(), height());
    }
}

}  // namespace pelumo
