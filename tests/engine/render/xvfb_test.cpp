// Under Xvfb the real window shows the same picture as the headless screenshot of the same
// scene. The test runs its own binary under xvfb-run, which opens an X11 window, draws (then
// many frames in which two boxes move, drawn in parts), and writes what the X server holds for
// that window to a PNG; the test then draws the same scene
// headless and compares the two pictures pixel by pixel.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/gfx/image_codec.h"
#include "render_fixture.h"

namespace pelumo::testing {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A scene worth comparing: layers, a translucent overlay, a rotated mask, text.
void build_scene(Scene& scene) {
    SceneObject* canvas = scene.create_object("Canvas");
    canvas->add_component<Canvas>();
    auto add = [&](SceneObject* parent, Vec2 pos, Vec2 size, Color c, float rot = 0,
                   const char* name = "Box") {
        SceneObject* o = scene.create_object(name, parent);
        o->rect().set_anchored_position(pos);
        o->rect().set_size_delta(size);
        o->rect().set_rotation(rot);
        o->add_component<Image>()->set_color(c);
        return o;
    };
    add(canvas, {0, 0}, {1920, 1080}, Color{0.9f, 0.9f, 0.8f, 1});
    add(canvas, {0, 0}, {300, 300}, Color{1, 0, 0, 1}, 0, "Square");
    add(canvas, {-500, 200}, {400, 200}, Color{0, 0.5f, 1, 1}, 15, "Tilted");
    SceneObject* masked = add(canvas, {500, -200}, {300, 300}, Color{0, 0, 0, 1}, 30);
    masked->add_component<Mask>();
    add(masked, {100, 100}, {300, 300}, Color{0, 1, 0, 1});
    add(canvas, {0, 0}, {1920, 1080}, Color{0, 0, 0.3f, 0.3f});
    SceneObject* label = scene.create_object("Label", canvas);
    label->rect().set_anchored_position({0, -400});
    label->rect().set_size_delta({1200, 150});
    auto* text = label->add_component<Text>();
    text->set_font_size(80);
    text->set_alignment(Text::Alignment::Center);
    text->set_color(Color{0.1f, 0.1f, 0.1f, 1});
    text->set_text("床前<#ed1c24>明</color>月光 window");
}

// The scene at frame `frame` of a run in which two of its boxes move a little every frame: the
// window draws them in parts.
void animate(Scene& scene, int frame) {
    const float t = static_cast<float>(frame);
    scene.find("Canvas/Square")->rect().set_anchored_position({-150 + 5 * t, 10 * std::sin(t)});
    scene.find("Canvas/Tilted")->rect().set_rotation(15 + 2 * t);
}
constexpr int kFrames = 60;

bool save_rgba_png(const std::vector<std::uint8_t>& rgba, int w, int h, const std::string& path) {
    std::string why;
    return write_png(path, w, h, rgba, why);
}

// What the X server shows in the window, as RGBA rows.
std::vector<std::uint8_t> grab_x11_window(SDL_Window* window, int w, int h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    ::Display* dpy = info.info.x11.display;
    XSync(dpy, False);
    XImage* img = XGetImage(dpy, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            std::uint8_t* d = &out[static_cast<std::size_t>((y * w + x) * 4)];
            d[0] = static_cast<std::uint8_t>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
            d[1] =
                static_cast<std::uint8_t>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
            d[2] =
                static_cast<std::uint8_t>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
            d[3] = 255;
        }
    XDestroyImage(img);
    return out;
}

// Runs inside xvfb-run only (started by the test below).
TEST(XvfbWindow, ChildDrawsInARealWindow) {
    const char* out = std::getenv("PELUMO_XVFB_OUT");
    if (!out)
        GTEST_SKIP() << "runs only under the comparison test";
    register_controls();
    FrameLoop loop{0.02};
    Scene scene{&loop};
    auto display = Display::open(WindowOptions{.width = kWidth, .height = kHeight}, loop, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(std::string(SDL_GetCurrentVideoDriver()), "x11");
    build_scene(scene);
    for (int i = 0; i < 5; ++i) loop.run_frame();  // draws and presents
    // Frames drawn in parts straight into the window, which keeps what it presented (EGL).
    EXPECT_TRUE(display->window().keeps_presented_frame());
    for (int frame = 0; frame <= kFrames; ++frame) {
        animate(scene, frame);
        loop.run_frame();
    }
    EXPECT_GT(display->frame_stats().partial, static_cast<std::uint64_t>(kFrames / 2));
    const auto pixels = grab_x11_window(display->window().handle(), kWidth, kHeight);
    ASSERT_FALSE(pixels.empty()) << "the X server gave no picture of the window";
    ASSERT_TRUE(save_rgba_png(pixels, kWidth, kHeight, out));
}

TEST(XvfbWindow, WindowShowsTheSamePictureAsTheHeadlessScreenshot) {
    if (std::getenv("PELUMO_XVFB_OUT"))
        GTEST_SKIP();
    const std::string png = std::string(PELUMO_BINARY_DIR) + "/xvfb_window.png";
    std::filesystem::remove(png);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string cmd = "PELUMO_XVFB_OUT='" + png +
                            "' SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " PELUMO_XVFB_RUN
                            " -a -s '-screen 0 1600x900x24' '" +
                            self + "' --gtest_filter=XvfbWindow.ChildDrawsInARealWindow";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(png, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto window = Texture::decode(std::as_bytes(std::span(bytes)), png);
    ASSERT_NE(window, nullptr);

    register_controls();
    FrameLoop loop{0.02};
    Scene scene{&loop};
    auto display = Display::open(
        WindowOptions{.headless = true, .width = kWidth, .height = kHeight}, loop, nullptr);
    ASSERT_NE(display, nullptr);
    pin_graphics_drivers();
    build_scene(scene);
    animate(scene, kFrames);
    const std::string headless_png = std::string(PELUMO_BINARY_DIR) + "/xvfb_headless.png";
    ASSERT_TRUE(display->screenshot(headless_png));
    auto headless = display->renderer().read_pixels();
    ASSERT_NE(headless, nullptr);
    ASSERT_EQ(window->width(), headless->width());
    ASSERT_EQ(window->height(), headless->height());

    // Both show the red square in the middle (under the translucent layer)...
    EXPECT_GT(window->pixel(640, 360).r, 0.6f);
    EXPECT_LT(window->pixel(640, 360).g, 0.2f);
    // ...and agree everywhere, up to rounding of antialiased edges.
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color a = window->pixel(x, y), b = headless->pixel(x, y);
            const float d =
                std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
            if (d > 12.0f / 255.0f)
                ++differ;
        }
    EXPECT_LT(differ, kWidth * kHeight / 500) << differ << " pixels differ";
}

}  // namespace
}  // namespace pelumo::testing
