// The WebKitGTK web view under Xvfb: a page from a file is drawn inside the app's frame at its
// rectangle, a pointer tap over a link reaches the page, navigations to registered schemes come
// back as messages and never load, the history goes back, and the back key on the first page
// asks to close. The test runs its own binary under xvfb-run; the frames run back to back (the
// simulated clock) while the web process works, with a cap in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../render/driver_leaks.h"
#include "engine/core/frame_loop.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/web/web_view.h"

namespace pelumo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstPage = R"(<!doctype html><meta charset="utf-8">
<body style="margin:0;background:#fff">
<a id="tel" href="appscheme://tel?phone=400-123-4567"
   style="display:block;width:400px;height:200px;background:#f00;color:#000;font-size:40px">拨打</a>
<p style="font-size:40px">床前明月光</p>
<a href="second.html" style="font-size:40px">下一页</a>
</body>)";
constexpr const char* kSecondPage = R"(<!doctype html><meta charset="utf-8">
<body style="margin:0;background:#00f">
<a href="back://" style="display:block;width:300px;height:150px;background:#0f0;font-size:40px">返回</a>
</body>)";

struct WebRun {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    Input input;
    std::unique_ptr<Display> display;
    std::unique_ptr<EventSystem> events;
    std::unique_ptr<WebBackend> web;
    SceneObject* web_obj = nullptr;

    WebRun() {
        register_controls();
        display = Display::open(WindowOptions{.headless = true}, loop, &input);
        testing::pin_graphics_drivers();
        events = std::make_unique<EventSystem>(scene, input, &loop);
        web = WebBackend::open(loop);
        Services::install({&loop, &scene, &input, events.get()});
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        canvas->add_component<Image>()->set_color(Color{0.2f, 0.2f, 0.2f, 1});
        web_obj = scene.create_object("WebObj", canvas);
        web_obj->rect().set_size_delta({1200, 800});
    }
    ~WebRun() {
        scene.destroy_unkept_roots();
        web.reset();
        Services::clear();
    }
    // Frames until `done` holds; false after `seconds` of real time.
    template <class F>
    bool until(F done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            loop.run_frame();
        }
        return true;
    }
    void tap(Vec2 window_point) {
        input.pointer_down(window_point);
        loop.run_frame();
        input.pointer_up(window_point);
        loop.run_frame();
    }
};

TEST(WebKitXvfb, PageInTheFrameTakesTapsAndSendsMessages) {
    if (!std::getenv("PELUMO_WEB_XVFB"))
        GTEST_SKIP() << "runs only under the Xvfb test below";
    const fs::path dir = fs::path(PELUMO_BINARY_DIR) / "test-output" / "web";
    fs::create_directories(dir);
    std::ofstream(dir / "first.html") << kFirstPage;
    std::ofstream(dir / "second.html") << kSecondPage;

    WebRun run;
    ASSERT_NE(run.display, nullptr);
    ASSERT_STREQ(run.web->name(), "webkitgtk");
    WebView* view = WebView::attach(*run.web_obj);
    ASSERT_NE(view, nullptr);
    view->add_url_scheme("appscheme");
    view->add_url_scheme("back");
    view->set_show_spinner(true);
    view->set_spinner_text("加载中...");
    std::vector<WebViewMessage> messages;
    std::vector<std::pair<int, std::string>> finished;
    view->on_message_received.add_listener(
        [&](WebView&, const WebViewMessage& m) { messages.push_back(m); });
    view->on_page_finished.add_listener([&](WebView&, int status, const std::string& url) {
        finished.push_back({status, url});
    });
    view->load("file://" + (dir / "first.html").string());
    view->show();

    ASSERT_TRUE(run.until([&] { return !finished.empty() && view->page_drawn(); }));
    EXPECT_NE(finished[0].second.find("first.html"), std::string::npos);
    EXPECT_FALSE(view->can_go_back());
    // The page is drawn in the web rectangle: the red link at its top-left corner.
    run.loop.run_frame();
    ASSERT_TRUE(run.display->screenshot((dir / "engine_first_page.png").string()));
    auto screen = run.display->renderer().read_pixels();
    ASSERT_NE(screen, nullptr);
    auto link = view->page_to_window({100, 100});
    ASSERT_TRUE(link.has_value());
    const Color red = screen->pixel(static_cast<int>(link->x), static_cast<int>(link->y));
    EXPECT_GT(red.r, 0.9f);
    EXPECT_LT(red.g, 0.1f);
    auto below = view->page_to_window({600, 600});
    const Color white = screen->pixel(static_cast<int>(below->x), static_cast<int>(below->y));
    EXPECT_GT(white.g, 0.9f) << "the page's white body, not the canvas behind it";

    // A tap on the link reaches the page through hit testing; the scheme comes back as a message.
    run.tap(*link);
    ASSERT_TRUE(run.until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].Scheme, "appscheme");
    EXPECT_EQ(messages[0].Path, "tel");
    EXPECT_EQ(messages[0].Args.at("phone"), "400-123-4567");
    EXPECT_NE(view->url().find("first.html"), std::string::npos) << "the scheme never loads";

    // A link found by its text opens the second page; its back:// link is a message too.
    std::optional<Vec2> next;
    bool answered = false;
    view->find_link("下一页", [&](bool ok, Vec2 p) {
        answered = true;
        if (ok)
            next = p;
    });
    ASSERT_TRUE(run.until([&] { return answered; }));
    ASSERT_TRUE(next.has_value());
    run.tap(*next);
    ASSERT_TRUE(run.until([&] { return finished.size() >= 2; }));
    EXPECT_NE(finished[1].second.find("second.html"), std::string::npos);
    EXPECT_TRUE(view->can_go_back());
    answered = false;
    std::optional<Vec2> back;
    view->find_link("返回", [&](bool ok, Vec2 p) {
        answered = true;
        if (ok)
            back = p;
    });
    ASSERT_TRUE(run.until([&] { return answered; }));
    ASSERT_TRUE(back.has_value());
    run.tap(*back);
    ASSERT_TRUE(run.until([&] { return messages.size() >= 2; }));
    EXPECT_EQ(messages[1].Scheme, "back");

    // The back key goes back in the history, then asks to close on the first page.
    view->set_back_button_enabled(true);
    int asked = 0;
    view->on_should_close = [&](WebView&) {
        ++asked;
        return true;
    };
    run.input.back_key();
    ASSERT_TRUE(run.until([&] { return finished.size() >= 3; }));
    EXPECT_NE(view->url().find("first.html"), std::string::npos);
    EXPECT_EQ(asked, 0);
    run.input.back_key();
    run.loop.run_frame();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(view->visible());

    // Finding a link that is not there answers too.
    answered = false;
    bool found = true;
    view->find_link("没有这个链接", [&](bool ok, Vec2) {
        answered = true;
        found = ok;
    });
    ASSERT_TRUE(run.until([&] { return answered; }));
    EXPECT_FALSE(found);

    run.web_obj->destroy_immediate();
    EXPECT_EQ(run.web->live_pages(), 0u);
}

TEST(WebKitXvfb, RunsUnderXvfb) {
    if (std::getenv("PELUMO_WEB_XVFB"))
        GTEST_SKIP();
    const std::string self = fs::read_symlink("/proc/self/exe");
    const std::string cmd =
        "PELUMO_WEB_XVFB=1 " PELUMO_XVFB_RUN " -a -s '-screen 0 1600x900x24' '" + self +
        "' --gtest_filter=WebKitXvfb.PageInTheFrameTakesTapsAndSendsMessages";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(WebKitWithoutDisplay, FallsBackToTheNullBackendOnce) {
    if (std::getenv("PELUMO_WEB_XVFB"))
        GTEST_SKIP();
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    FrameLoop loop{0.02};
    auto web = WebBackend::open(loop);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    ASSERT_NE(web, nullptr);
    EXPECT_STREQ(web->name(), "null");
    EXPECT_FALSE(web->shows_pages());
}

}  // namespace
}  // namespace pelumo
