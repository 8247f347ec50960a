// The web view on the null backend (no display): it attaches, keeps what it was asked to load,
// shows and hides its page object, asks before closing on the back key, and goes with its object.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/input/input.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/web/web_spinner.h"
#include "engine/web/web_view.h"

namespace pelumo {
namespace {

struct NullWebViewTest : ::testing::Test {
    FrameLoop loop{0.02};
    // Members are destroyed in reverse order, so the scene and any views left in it go before the
    // backend and the loop they were made with.
    std::unique_ptr<WebBackend> backend = WebBackend::open_null();
    Scene scene{&loop};
    Input input;
    SceneObject* web_obj = nullptr;

    static void SetUpTestSuite() { register_controls(); }
    void SetUp() override {
        Services::install({&loop, &scene, &input});
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        web_obj = scene.create_object("WebObj", canvas);
        web_obj->rect().set_size_delta({800, 600});
    }
    // Services was given pointers to this fixture's members, so it is cleared before they are
    // destroyed.
    void TearDown() override { Services::clear(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // A back_key() sent before frames() must still be seen by the frame run here, after
            // begin_frame.
            input.begin_frame();
            loop.run_frame();
        }
    }
};

TEST_F(NullWebViewTest, LoadsNothingButKeepsItsStateAndPageObject) {
    WebView* view = WebView::attach(*web_obj);
    ASSERT_NE(view, nullptr);
    view->add_url_scheme("AppScheme");
    // Schemes are kept in lower case, the form in which parse_web_view_message returns them, so
    // the two can be compared directly.
    EXPECT_TRUE(view->url_schemes().contains("appscheme"));
    view->load("https://127.0.0.1/web/privacy.html");
    EXPECT_EQ(view->url(), "https://127.0.0.1/web/privacy.html");
    SceneObject* page = scene.find("WebViews/WebViewPage");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->active_self()) << "a new view is hidden until shown";
    EXPECT_EQ(WebView::shown_view(), nullptr);
    view->show();
    EXPECT_TRUE(page->active_self());
    EXPECT_EQ(WebView::shown_view(), view);
    int finished = 0;
    view->on_page_finished.add_listener([&](WebView&, int, const std::string&) { ++finished; });
    frames(5);
    EXPECT_EQ(finished, 0) << "the null backend never finishes a page";
    // No picture is a normal state for a shown view, not an error.
    EXPECT_EQ(view->picture(), nullptr);
    std::string error;
    EXPECT_TRUE(view->stop_loading(error));
    EXPECT_TRUE(view->clean_cache(error));
    EXPECT_TRUE(WebView::clear_all_cookies(error));
    view->hide();
    EXPECT_FALSE(page->active_self());
}

TEST_F(NullWebViewTest, TheBackKeyAsksToCloseOnTheFirstPage) {
    WebView* view = WebView::attach(*web_obj);
    ASSERT_NE(view, nullptr);
    view->show();
    int asked = 0;
    bool allow = false;
    // The callback reads allow by reference, so one handler can refuse the first request and grant
    // the second.
    view->on_should_close = [&](WebView&) {
        ++asked;
        return allow;
    };
    input.back_key();
    frames(1);
    EXPECT_EQ(asked, 0) << "the back key is ignored until enabled";
    // The press made while the key was disabled is lost, not saved up: after the next press asked
    // is 1, not 2.
    view->set_back_button_enabled(true);
    input.back_key();
    frames(1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view->visible()) << "a refused close leaves the view";
    allow = true;
    input.back_key();
    frames(1);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(view->visible());
    input.back_key();
    frames(1);
    EXPECT_EQ(asked, 2) << "a hidden view does not take the back key";
}

TEST_F(NullWebViewTest, MapsPagePointsToTheFollowedRectangleAndGoesWithItsObject) {
    WebView* view = WebView::attach(*web_obj);
    ASSERT_NE(view, nullptr);
    frames(1);
    const Vec2 size = view->page_size();
    ASSERT_GT(size.x, 0);
    ASSERT_GT(size.y, 0);
    const Rect bounds = web_obj->rect().world_bounds();
    auto top_left = view->page_to_window({0, 0});
    ASSERT_TRUE(top_left.has_value());
    EXPECT_NEAR(top_left->x, bounds.x, 1);
    EXPECT_NEAR(top_left->y, bounds.y, 1) << "page y runs down from the top like the window's";
    // The page's size need not equal the rectangle's, so the check uses shares of each: a quarter
    // across and half way down the window rectangle must land a quarter across and half way down
    // the page, whatever the scale.
    auto back = view->window_to_page({bounds.x + bounds.width / 4, bounds.y + bounds.height / 2});
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->x, size.x / 4, 1);
    EXPECT_NEAR(back->y, size.y / 2, 1);

    EXPECT_EQ(backend->live_pages(), 1u);
    // The page and the view must be gone as soon as this returns, with no frame run in between.
    web_obj->destroy_immediate();
    EXPECT_EQ(backend->live_pages(), 0u);
    EXPECT_TRUE(WebView::live_views().empty());
}

TEST_F(NullWebViewTest, TheSpinnerTurnsWithFrameTimeUntilThePageArrives) {
    WebView* view = WebView::attach(*web_obj);
    ASSERT_NE(view, nullptr);
    view->set_show_spinner(true);
    view->set_spinner_text("加载中...");
    view->load("https://127.0.0.1/web/privacy.html");
    view->show();
    frames(1);
    SceneObject* spinner = scene.find("WebViews/WebViewPage/Spinner");
    SceneObject* wheel = scene.find("WebViews/WebViewPage/Spinner/Wheel");
    SceneObject* line = scene.find("WebViews/WebViewPage/Spinner/Text");
    ASSERT_TRUE(spinner && wheel && line);
    EXPECT_TRUE(spinner->active_in_hierarchy()) << "no picture yet: the spinner shows";
    auto* image = wheel->get_component<Image>();
    ASSERT_TRUE(image && image->sprite());
    EXPECT_EQ(line->get_component<Text>()->text(), "加载中...");
    // Twelve steps a second of frame time, clockwise: 0.52 s later it is six steps on.
    const float before = wheel->rect().rotation();
    // 26 frames of 0.02 s are 0.52 s, and 0.52 * 12 = 6.24 steps. The spare 0.24 keeps the count
    // at six whole steps unless the wheel began in the last quarter or so of a step. Six steps of
    // 30 degrees make 180.
    frames(26);
    const float after = wheel->rect().rotation();
    // Turning clockwise lowers the angle, so before - after is the turn made. Adding 720 keeps the
    // value positive when the angle wraps: from 30 to 210 gives 30 - 210 + 720 = 540, which is 180
    // after fmod.
    EXPECT_NEAR(std::fmod(before - after + 720.0f, 360.0f), 180.0f, 0.01f);
    // Nothing has arrived from the page, so only the setting can have hidden the spinner.
    view->set_show_spinner(false);
    frames(1);
    EXPECT_FALSE(spinner->active_self());
}

// The wheel's leading dot (at the top) is darkest, and the dots behind it, counter-clockwise,
// fade: turned clockwise, the light tail follows the dark head.
TEST(WebSpinnerWheel, DotsFadeCounterClockwiseFromTheTop) {
    const int size = WebSpinner::kWheelPixels;
    const auto wheel = WebSpinner::make_wheel(size);
    ASSERT_EQ(wheel->width(), size);
    // Reads the wheel's opacity at an angle measured counter-clockwise from the top. Both terms
    // are subtracted because counter-clockwise from the top leads left and pixel rows run down: at
    // 90 degrees x is size / 2 - r and y is size / 2, the left edge.
    auto alpha_near = [&](double angle_ccw_deg) {
        const double a = angle_ccw_deg * 3.14159265358979 / 180;
        // The radius is held in from the edge so that the sample falls on a dot and not outside
        // the ring.
        const double r = size / 2.0 - size * 0.09 - 1.0;
        const int x = static_cast<int>(size / 2.0 - r * std::sin(a));
        const int y = static_cast<int>(size / 2.0 - r * std::cos(a));
        // Pixels are four bytes each, row by row, with alpha as the fourth.
        return wheel->pixels()[(static_cast<std::size_t>(y) * size + x) * 4 + 3];
    };
    EXPECT_GT(alpha_near(0), alpha_near(90));
    EXPECT_GT(alpha_near(90), alpha_near(180));
    // 330 is the last of the twelve 30 degree places before the top comes round again, so it is
    // the lightest; 360 would read the darkest dot.
    EXPECT_GT(alpha_near(180), alpha_near(330));
    EXPECT_EQ(wheel->pixels()[(static_cast<std::size_t>(size / 2) * size + size / 2) * 4 + 3], 0)
        << "the middle stays clear";
}

TEST(WebViewWithoutBackend, APageMayOutliveItsBackend) {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    auto backend = WebBackend::open_null();
    SceneObject* o = scene.create_object("WebObj");
    WebView* view = WebView::attach(*o);
    ASSERT_NE(view, nullptr);
    // The view is still alive here. Calls that need a backend must now fail with a message, and
    // destroying the object afterwards must work without one.
    backend.reset();
    std::string error;
    EXPECT_FALSE(WebView::clear_all_cookies(error));
    EXPECT_FALSE(error.empty());
    o->destroy_immediate();
}

TEST(WebViewWithoutBackend, AttachGivesNull) {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    SceneObject* o = scene.create_object("WebObj");
    // With no backend open, attach must also leave no half-made component behind on the object.
    EXPECT_EQ(WebView::attach(*o), nullptr);
    EXPECT_EQ(o->get_component<WebView>(), nullptr);
}

}  // namespace
}  // namespace pelumo
