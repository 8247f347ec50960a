// The screen of the app: a window (real, or headless on SDL's offscreen driver), its renderer
// and the scene renderer, hooked into the frame loop. Poll: window events become input, a size
// change resizes the scene's canvases, a close of the window asks the loop to quit. Draw: the
// current scene is drawn and presented. Also screenshots (PNG) and captures of the screen.
#pragma once

#include <memory>
#include <string>

#include "engine/core/frame_loop.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/window/window.h"

namespace pelumo {

class Camera;
class Scene;

class Display {
public:
    // Opens the window and its renderer and hooks into `loop` (Poll and Draw); null with an
    // error line when no window or renderer starts. `input` (may be null) receives pointer and
    // back-key events.
    static std::unique_ptr<Display> open(const WindowOptions& options, FrameLoop& loop,
                                         Input* input);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The display of this process while one exists, or null.
    static Display* current();

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    SceneRenderer& scene_renderer() { return *scene_renderer_; }
    // The background where no canvas camera gives one.
    Color clear_color = Color::black();

    // Draws the current scene into the window's back buffer (what the next present shows), over
    // the clear colour of its canvases' camera.
    void draw_now();
    // What the screen shows, as a PNG: the current scene drawn now and read back.
    bool screenshot(const std::string& path);
    // The current scene (or what `camera` sees) at `width` x `height` as a new texture.
    std::shared_ptr<Texture> capture(const Camera* camera, int width, int height);

private:
    Display() = default;
    void sync_scene_size();
    Color background(const Scene& scene) const;

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SceneRenderer> scene_renderer_;
    FrameLoop* loop_ = nullptr;
    Input* input_ = nullptr;
    FrameLoop::HookId poll_hook_ = 0;
    FrameLoop::HookId draw_hook_ = 0;
    Display* previous_current_ = nullptr;
};

}  // namespace pelumo
