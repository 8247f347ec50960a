// WebView: an embedded web page drawn inside the app's own frame. Attached to a scene object, it
// fills the rectangle of the object it follows (its own by default) with the page's latest
// picture, so screenshots show the page, and pointer input over that rectangle reaches the page.
// Navigations to the registered schemes are caught before they load and arrive as messages;
// finished loads and close requests arrive as events. Everything happens on the main thread.
//
//   auto* view = WebView::attach(*web_obj);
//   view->add_url_scheme("back");
//   view->on_message_received.add_listener([](WebView&, const WebViewMessage& m) { ... });
//   view->load("https://example.org/page.html");
//   view->show();
//
// Like a platform's own web view, the page lies above the whole interface: it is drawn on the
// root canvas "WebViews" in front of every other canvas, on an object "WebViewPage" placed over
// the followed rectangle every frame (with the loading spinner "WebViewPage/Spinner", a turning
// wheel and its text: web_spinner.h), and only while the view is shown and both its object and
// the followed one are active. With the null backend (no display) a view loads nothing and shows
// its empty rectangle and spinner.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/ref.h"
#include "engine/web/web_backend.h"
#include "engine/web/web_message.h"

namespace pelumo {

class SceneObject;
class Image;
class WebSpinner;

class WebView : public Component {
public:
    static constexpr std::string_view kTypeName = "WebView";
    static constexpr const char* kOverlayName = "WebViews";
    static constexpr int kOverlaySortOrder = 30000;
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame; }

    // A new web view on `target`, hidden, following `target`; null (with an error line) when
    // the run has no web backend.
    static WebView* attach(SceneObject& target);
    // Live views of the run's web backend, oldest first.
    static std::vector<WebView*> live_views();
    // The newest live view on screen, or null.
    static WebView* shown_view();

    // --- set-up
    // The device back key goes back in the page's history; on the first page it asks to close.
    void set_back_button_enabled(bool on) { back_button_ = on; }
    bool back_button_enabled() const { return back_button_; }
    void set_show_spinner(bool on) { spinner_on_ = on; }
    void set_spinner_text(std::string text);
    const std::string& spinner_text() const { return spinner_text_; }
    // The page fills `target`'s rectangle from now on.
    void follow(SceneObject& target);
    // Navigations to `scheme` ("appscheme") become messages and never load.
    void add_url_scheme(const std::string& scheme);
    const std::set<std::string>& url_schemes() const { return schemes_; }

    // --- events
    Event<WebView&, const WebViewMessage&> on_message_received;
    // Asked when the page cannot go back and the back key is pressed, or the page asks to close;
    // true allows the close (the view hides and stops loading). No handler: allowed.
    std::function<bool(WebView&)> on_should_close;
    Event<WebView&, int /*status*/, const std::string& /*url*/> on_page_finished;

    // --- the page
    void load(const std::string& url);
    const std::string& url() const;
    bool loading() const;
    void show();
    void hide();
    bool visible() const { return visible_; }
    bool can_go_back() const;
    void go_back();
    // Each false, with `error` set, when it cannot be done.
    bool stop_loading(std::string& error);
    bool clean_cache(std::string& error);
    static bool clear_all_cookies(std::string& error);

    // --- placement and input (window pixels, y down)
    // The object the page is drawn on ("WebViews/WebViewPage"), or null.
    SceneObject* page_object() const { return page_object_.get(); }
    // The page's size in pixels, from the followed rectangle.
    Vec2 page_size() const { return page_size_; }
    // The window point of a point of the page; nullopt when the rectangle is degenerate.
    std::optional<Vec2> page_to_window(Vec2 page_point) const;
    std::optional<Vec2> window_to_page(Vec2 window_point) const;
    // Pointer input at a window point (what the page's rectangle receives from the event system).
    void pointer(WebPage::Pointer kind, Vec2 window_point);
    // The window point at the centre of the first link or button whose text contains `text`
    // (scrolled into view first); ok false when there is none.
    void find_link(const std::string& text, std::function<void(bool ok, Vec2 window_point)> done);
    // The latest picture of the page, or null; real time it came (-1 before the first).
    std::shared_ptr<Texture> picture() const;
    double picture_time() const;
    // A picture of the page at the rectangle's current size exists (only such a one is drawn).
    bool picture_ready() const;
    // The page finished loading and its picture since then is drawn.
    bool page_drawn() const;

protected:
    void update() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    SceneObject* overlay_root();
    void make_page_object();
    void place_page();
    bool on_screen() const;
    void sync_visibility();
    void message(const std::string& url);
    void close_requested();

    std::unique_ptr<WebPage> page_;
    Ref<SceneObject> followed_;
    Ref<SceneObject> page_object_;
    Ref<Image> picture_image_;
    Ref<WebSpinner> spinner_;
    std::shared_ptr<Texture> shown_texture_;
    std::set<std::string> schemes_;
    std::string spinner_text_;
    Vec2 page_size_{0, 0};
    bool back_button_ = false;
    bool spinner_on_ = false;
    bool visible_ = false;
    std::uint64_t shown_serial_ = 0;
};

}  // namespace pelumo
