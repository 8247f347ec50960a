#include "engine/render/display.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"

namespace pelumo {

namespace {
Display* g_current = nullptr;  // the one display of the process, like the current scene
}

Display* Display::current() {
    return g_current;
}

std::unique_ptr<Display> Display::open(const WindowOptions& options, FrameLoop& loop,
                                       Input* input) {
    auto window = Window::open(options);
    if (!window)
        return nullptr;
    auto renderer = Renderer::create(window->handle());
    if (!renderer)
        return nullptr;
    if (renderer->accelerated())
        window->keep_presented_frames();
    std::unique_ptr<Display> d(new Display());
    d->window_ = std::move(window);
    d->renderer_ = std::move(renderer);
    d->scene_renderer_ = std::make_unique<SceneRenderer>(*d->renderer_);
    d->loop_ = &loop;
    d->input_ = input;
    Display* raw = d.get();
    d->window_->on_resize = [raw](int, int) { raw->sync_scene_size(); };
    d->window_->on_close = [raw] {
        Log::info("window: closed");
        raw->loop_->request_quit();
    };
    d->poll_hook_ = loop.add_hook(FramePhase::Poll, [raw] {
        raw->window_->poll(raw->input_);
        raw->sync_scene_size();
    });
    d->window_->on_exposed = [raw] { raw->redraw_all(); };
    d->draw_hook_ = loop.add_hook(FramePhase::Draw, [raw] { raw->draw_frame(); });
    d->previous_current_ = g_current;
    g_current = raw;
    d->sync_scene_size();
    return d;
}

Display::~Display() {
    if (loop_) {
        loop_->remove_hook(poll_hook_);
        loop_->remove_hook(draw_hook_);
    }
    if (g_current == this)
        g_current = previous_current_;
    frame_.reset();
    scene_renderer_.reset();
    renderer_.reset();
    window_.reset();
}

void Display::sync_scene_size() {
    Scene* scene = Scene::current();
    if (!scene)
        return;
    const int w = renderer_->output_width(), h = renderer_->output_height();
    if (w > 0 && h > 0 && (scene->screen().width != w || scene->screen().height != h))
        scene->set_screen_size(w, h);
}

Color Display::background(const Scene& scene) const {
    // The camera of the first canvas that has one (cameras of lower depth first).
    const Camera* first = nullptr;
    for (SceneObject* object : scene.canvases()) {
        const Canvas* canvas = object->get_component<Canvas>();
        const Camera* camera = canvas ? canvas->camera() : nullptr;
        if (camera && (!first || camera->depth < first->depth))
            first = camera;
    }
    return first ? first->clear_color : clear_color;
}

void Display::draw_now() {
    Scene* scene = Scene::current();
    if (scene && partial_ && window_->keeps_presented_frame()) {
        // Drawn whole as a frame in parts would be, so the window goes on holding the frame the
        // scene renderer keeps, and the next frame draws only what changes after this one.
        sync_scene_size();
        renderer_->begin_frame(std::nullopt);
        scene_renderer_->draw_changes(*scene, background(*scene), /*full=*/true);
        window_holds_frame_ = true;
        return;
    }
    window_holds_frame_ = false;  // the back buffer gets another picture
    renderer_->begin_frame(scene ? background(*scene) : clear_color);
    if (scene) {
        sync_scene_size();
        scene_renderer_->draw(*scene);
    }
}

void Display::set_partial_redraw(bool on) {
    partial_ = on;
    if (!on)
        frame_.reset();
    redraw_all_ = true;
}

void Display::hold_frames(bool on) {
    if (held_ && !on)
        redraw_all_ = true;
    held_ = on;
}

void Display::skip_frame() {
    ++stats_.skipped;
    // On the simulated clock frames run back to back: a frame with nothing to draw gives the
    // worker threads (loads, downloads) the moment a drawn frame would have, so waits counted in
    // simulated time do not run out before they had their turn.
    if (loop_->simulated())
        loop_->queue().wait_for_post(std::chrono::milliseconds(4));
}

void Display::draw_frame() {
    if (held_)
        return skip_frame();
    Scene* scene = Scene::current();
    if (scene)
        sync_scene_size();
    const Color bg = scene ? background(*scene) : clear_color;
    const int w = renderer_->output_width(), h = renderer_->output_height();
    const bool size_changed = w != drawn_width_ || h != drawn_height_;
    if (!redraw_all_ && !size_changed && scene == drawn_scene_ &&
        (!scene || scene->change_serial() == drawn_serial_) && bg == drawn_background_) {
        skip_frame();
        return;
    }
    bool full = redraw_all_ || size_changed || scene != drawn_scene_ || !(bg == drawn_background_);
    redraw_all_ = false;
    drawn_scene_ = scene;
    drawn_serial_ = scene ? scene->change_serial() : 0;
    drawn_background_ = bg;
    drawn_width_ = w;
    drawn_height_ = h;

    // A window that keeps what it presented is drawn in parts itself: no picture is kept
    // beside it and nothing is copied.
    if (partial_ && scene && window_->keeps_presented_frame()) {
        frame_.reset();
        renderer_->begin_frame(std::nullopt);
        const auto& rects = scene_renderer_->draw_changes(*scene, bg, full || !window_holds_frame_);
        if (rects.empty()) {
            ++stats_.skipped;  // marked, but nothing drawn looks different
            return;
        }
        present(rects.size() == 1 && rects.front() == PixelRect{0, 0, w, h});
        return;
    }
    // The very first frame is drawn straight into the window: making the kept picture and
    // clearing it costs about as much as drawing the first screen, and that frame is drawn
    // whole anyway. The picture is made for the next frame that changes.
    const bool first_frame = stats_.presented == 0;
    if (partial_ && (!frame_ || frame_->width() != w || frame_->height() != h) && !first_frame &&
        renderer_->draws_offscreen() && w > 0 && h > 0) {
        frame_ = renderer_->acquire_target(w, h, /*pooled=*/false);
        full = true;
    }
    if (!partial_ || !frame_ || !scene) {
        draw_now();
        renderer_->present();
        ++stats_.presented;
        stats_.last_pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
        stats_.redrawn_pixels += stats_.last_pixels;
        return;
    }
    renderer_->begin_frame(std::nullopt);
    renderer_->set_target(frame_.get());
    const auto& rects = scene_renderer_->draw_changes(*scene, bg, full);
    renderer_->set_target(nullptr);
    if (rects.empty()) {
        ++stats_.skipped;  // marked, but nothing drawn looks different
        return;
    }
    // The window's back buffer is not promised to survive a present: the whole picture.
    renderer_->copy_target(*frame_);
    present(full);
}

void Display::present(bool whole) {
    window_holds_frame_ = true;
    renderer_->present();
    // On the simulated clock a drawn frame, like a skipped one, gives the worker threads (loads,
    // downloads) a moment: frames drawn in parts cost next to nothing, and waits counted in
    // simulated time would otherwise run out before the work they wait for had its turn.
    if (loop_->simulated())
        loop_->queue().wait_for_post(std::chrono::milliseconds(2));
    ++stats_.presented;
    if (!whole)
        ++stats_.partial;
    stats_.last_pixels = scene_renderer_->redrawn_pixels();
    stats_.redrawn_pixels += stats_.last_pixels;
}

bool Display::screenshot(const std::string& path) {
    draw_now();
    const bool ok = renderer_->save_png(path);
    if (ok)
        Log::info("screenshot: " + path);
    return ok;
}

std::shared_ptr<Texture> Display::capture(const Camera* camera, int width, int height) {
    Scene* scene = Scene::current();
    if (!scene) {
        Log::error("render: no scene to capture");
        return nullptr;
    }
    return scene_renderer_->capture(*scene, width, height, camera);
}

}  // namespace pelumo
