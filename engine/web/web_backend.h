// The web engine behind the app's web views. A backend makes pages: each page is one browser
// view that loads addresses, draws into a picture of a given size in pixels, takes pointer input
// in page pixels and reports what happens (navigations to registered schemes, finished loads, new
// pictures) through its events, always on the main thread.
//
// Two backends: WebKitGTK (a GtkOffscreenWindow holding a WebKitWebView; GTK's main context is
// pumped from the frame loop's Poll phase and never blocks it), and the null backend where no
// display can be opened, whose pages load nothing and never report a finished page. open() picks
// the first that starts and logs the choice once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/gfx/texture.h"
#include "engine/scene/ref.h"

namespace pelumo {

class WebView;

// What a page tells its owner. Each runs on the main thread, from the frame loop's Poll phase.
struct WebPageEvents {
    // A navigation to a registered scheme, caught before it loads (the address as asked for).
    std::function<void(const std::string& url)> scheme_navigation;
    // A load ended: the HTTP status (0 when no reply came) and the address.
    std::function<void(int status, const std::string& url)> finished;
    // The page asked to close itself (window.close()).
    std::function<void()> close_requested;
};

struct WebPageState {
    std::string url;  // the address shown (or being loaded)
    bool loading = false;
    bool can_go_back = false;
    // A picture taken after the last load finished has arrived (the page is drawn as loaded).
    bool drawn = false;
};

class WebPage {
public:
    virtual ~WebPage() = default;
    // Schemes caught before they load (lower case); the page never navigates to them.
    virtual void set_caught_schemes(std::set<std::string> schemes) = 0;
    virtual void load(const std::string& url) = 0;
    virtual const WebPageState& state() const = 0;
    virtual void go_back() = 0;
    // Each is false, with `error` set, when it cannot be done.
    virtual bool stop_loading(std::string& error) = 0;
    virtual bool clean_cache(std::string& error) = 0;
    // The page's size in pixels (its layout width and height).
    virtual void resize(int width, int height) = 0;
    // Whether the page is on screen: pictures are taken only while it is.
    virtual void set_visible(bool visible) = 0;
    // Asks for a new picture soon (the last one no longer fits the page's size).
    virtual void request_picture() {}
    // Pointer input at a point in page pixels (origin top-left).
    enum class Pointer { Down, Move, Up };
    virtual void pointer(Pointer kind, double x, double y) = 0;
    // The centre of the first link (or button) whose text contains `text`, in page pixels, to
    // `done` (nullopt-like: ok false when there is none or no page).
    virtual void find_link(const std::string& text,
                           std::function<void(bool ok, double x, double y)> done) = 0;
    // The latest picture of the page (null before the first one); its version changes with
    // every new picture.
    virtual std::shared_ptr<Texture> picture() const = 0;
    // Frame time of the latest new picture (real seconds since start-up), -1 before the first.
    virtual double picture_time() const = 0;
};

class WebBackend {
public:
    virtual ~WebBackend();
    // The backend of this run (the first open one that still exists), or null.
    static WebBackend* current();

    // WebKitGTK when a display can be opened, else the null backend; hooked into `loop`.
    static std::unique_ptr<WebBackend> open(FrameLoop& loop);
    // The null backend on its own (tests of callers).
    static std::unique_ptr<WebBackend> open_null();

    // "webkitgtk" or "null".
    virtual const char* name() const = 0;
    // False for the null backend: its pages never show anything.
    virtual bool shows_pages() const = 0;
    virtual std::unique_ptr<WebPage> create_page(WebPageEvents events) = 0;
    // Removes every cookie of every page; false, with `error`, when it cannot.
    virtual bool clear_all_cookies(std::string& error) = 0;
    // Pages made so far and alive now (for checks).
    virtual std::size_t live_pages() const = 0;

    // The web views attached on this backend's pages that are still alive, oldest first. The
    // backend keeps only weak references: a view may go before or after it.
    std::vector<WebView*> views() const;
    void add_view(WebView& view);

protected:
    WebBackend();

private:
    WebBackend* previous_current_ = nullptr;
    std::vector<Ref<WebView>> views_;
};

}  // namespace pelumo
