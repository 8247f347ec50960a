// The screen of the app: a window (real, or headless on SDL's offscreen driver), its renderer
// and the scene renderer, hooked into the frame loop. Poll: window events become input, a size
// change resizes the scene's canvases, a close of the window asks the loop to quit. Draw: when
// the scene changed since the last drawn frame (Scene::change_serial()), the changed rectangles
// are drawn again, straight into the window where it keeps what it presented (headless, or an
// EGL surface that keeps its contents), else into a picture kept between frames which is then
// copied whole to the window; then the frame is presented. A frame in which nothing changed is
// neither drawn nor presented. Without offscreen pictures every changed frame is drawn whole. Also
// screenshots (PNG, always drawn whole) and captures of the screen.
#pragma once

#include <cstdint>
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

    // Draws the current scene whole into the window's back buffer (what the next present
    // shows), over the clear colour of its canvases' camera.
    void draw_now();
    // The frame loop's draw: draws what changed and presents, or nothing at all when nothing
    // changed since the last frame it drew.
    void draw_frame();
    // The next draw_frame() draws everything and presents, changed or not.
    void redraw_all() { redraw_all_ = true; }
    // While frames are held, draw_frame() draws and presents nothing: for the moment of a start
    // when the first screen is still being read and a frame would show only the clear colour.
    // The first frame after the hold is drawn whole. Screenshots still draw.
    void hold_frames(bool on);
    bool frames_held() const { return held_; }
    // Partial redraw (on by default): off, every changed frame is drawn whole.
    void set_partial_redraw(bool on);
    bool partial_redraw() const { return partial_; }
    // The picture draw_frame() keeps between frames (null before the first frame, without
    // offscreen pictures, and where the window itself keeps what it presented).
    RenderTarget* frame_picture() const { return frame_.get(); }

    struct FrameStats {
        std::uint64_t presented = 0;       // frames drawn and presented
        std::uint64_t skipped = 0;         // frames in which nothing changed
        std::uint64_t partial = 0;         // presented frames that redrew only a part
        std::uint64_t last_pixels = 0;     // pixels redrawn by the last presented frame
        std::uint64_t redrawn_pixels = 0;  // pixels redrawn in all
    };
    const FrameStats& frame_stats() const { return stats_; }
    // What the screen shows, as a PNG: the current scene drawn now and read back.
    bool screenshot(const std::string& path);
    // The current scene (or what `camera` sees) at `width` x `height` as a new texture.
    std::shared_ptr<Texture> capture(const Camera* camera, int width, int height);

private:
    Display() = default;
    void sync_scene_size();
    Color background(const Scene& scene) const;
    void skip_frame();
    // Presents a frame drawn with draw_changes() and counts it (`whole`: not drawn in parts).
    void present(bool whole);

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SceneRenderer> scene_renderer_;
    FrameLoop* loop_ = nullptr;
    Input* input_ = nullptr;
    FrameLoop::HookId poll_hook_ = 0;
    FrameLoop::HookId draw_hook_ = 0;
    Display* previous_current_ = nullptr;
    // What the last presented frame showed.
    std::shared_ptr<RenderTarget> frame_;
    const Scene* drawn_scene_ = nullptr;
    std::uint64_t drawn_serial_ = 0;
    Color drawn_background_;
    int drawn_width_ = 0, drawn_height_ = 0;
    bool redraw_all_ = true;
    bool partial_ = true;
    bool held_ = false;
    FrameStats stats_;
    // The window's back buffer holds the picture `frame_` held when it was last presented.
    bool window_holds_frame_ = false;
};

}  // namespace pelumo
