// The WebKitGTK backend: each page is a WebKitWebView inside its own GtkOffscreenWindow, sized
// in pixels like the rectangle it is drawn in. Pictures come from the view's snapshot of its
// visible region (a cairo image, converted to straight RGBA) after every finished load, after
// input and resizes, and once a second while the page is on screen; a snapshot equal to the last
// one is recognised before it is converted and dropped, so an unchanged page costs one comparison
// a second and no upload. All pages share one ephemeral web
// context: nothing a page loads (cache, cookies, addresses) is written to disk.
//
// GTK calls back from inside g_main_context_iteration; those callbacks only queue what they saw,
// and the queue is delivered after the pump, so a page may be destroyed by its own events.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/web/web_backend.h"

namespace pelumo {

namespace {

double now_seconds() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

// Straight RGBA rows from a cairo ARGB32 (premultiplied, native-endian) image.
std::vector<std::uint8_t> to_rgba(cairo_surface_t* surface, int& width, int& height) {
    cairo_surface_flush(surface);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    if (!data)
        return {};
    const bool has_alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        std::uint8_t* d = &out[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, d += 4) {
            const std::uint32_t p = row[x];
            const unsigned a = has_alpha ? (p >> 24) & 0xff : 255;
            unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a != 0 && a != 255) {
                r = r * 255 / a;
                g = g * 255 / a;
                b = b * 255 / a;
            }
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(g);
            d[2] = static_cast<std::uint8_t>(b);
            d[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

class WebKitBackend;

// The part of a page that GTK's callbacks reach; they hold it weakly, so a callback that comes
// after the page is gone does nothing.
struct PageCore {
    WebKitBackend* backend = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GCancellable* cancellable = nullptr;
    WebPageEvents events;
    WebPageState state;
    std::set<std::string> schemes;
    std::shared_ptr<Texture> picture;
    // The snapshot's own bytes behind `picture` (cairo's rows as they came), so that an unchanged
    // page is recognised by one comparison, without converting or allocating a picture.
    std::vector<unsigned char> picture_source;
    double picture_time = -1;
    bool visible = false;
    int snapshots_running = 0;
    // The load serial the newest running snapshot was asked for with (0: while loading).
    std::uint64_t running_serial = 0;
    std::uint64_t snapshots_asked = 0;   // numbers the snapshot requests
    std::uint64_t snapshot_applied = 0;  // the newest request whose picture was taken in
    bool snapshot_again = false;
    double next_snapshot = 0;   // real time of the next periodic picture
    double snapshot_soon = -1;  // real time of a picture asked for after input
    int width = 1, height = 1;
    std::uint64_t load_serial = 1;  // counts finished loads
};

using WeakCore = std::weak_ptr<PageCore>;

void release(PageCore& core);

class WebKitBackend final : public WebBackend {
public:
    WebKitBackend(FrameLoop& loop, WebKitWebContext* context) : loop_(loop), context_(context) {
        hook_ = loop_.add_hook(FramePhase::Poll, [this] { pump(); });
    }
    ~WebKitBackend() override {
        loop_.remove_hook(hook_);
        // Pages still alive lose their views now; they do nothing from here on.
        for (const WeakCore& w : pages_) {
            if (auto core = w.lock())
                release(*core);
        }
        pages_.clear();
        // Let the web processes hear that their views are gone.
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        queue_.clear();
        g_object_unref(context_);
    }

    const char* name() const override { return "webkitgtk"; }
    bool shows_pages() const override { return true; }
    std::unique_ptr<WebPage> create_page(WebPageEvents events) override;
    bool clear_all_cookies(std::string& error) override {
        WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_);
        if (!data) {
            error = "the web context has no data manager";
            return false;
        }
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr,
                                          nullptr);
        return true;
    }
    std::size_t live_pages() const override { return pages_.size(); }

    WebKitWebContext* context() const { return context_; }
    void post(const WeakCore& core, std::function<void(PageCore&)> event) {
        queue_.push_back({core, std::move(event)});
    }
    void add(const std::shared_ptr<PageCore>& core) { pages_.push_back(core); }
    void remove(const PageCore* core) {
        std::erase_if(pages_, [core](const WeakCore& w) {
            auto c = w.lock();
            return !c || c.get() == core;
        });
    }

private:
    void pump();

    FrameLoop& loop_;
    WebKitWebContext* context_;
    FrameLoop::HookId hook_ = 0;
    std::deque<std::pair<WeakCore, std::function<void(PageCore&)>>> queue_;
    std::vector<WeakCore> pages_;
};

void request_snapshot(const std::shared_ptr<PageCore>& core);

// Ends a page's GTK side: pending callbacks are cancelled, the window takes the view with it.
void release(PageCore& core) {
    if (!core.window)
        return;
    g_cancellable_cancel(core.cancellable);
    webkit_web_view_stop_loading(core.view);
    gtk_widget_destroy(core.window);
    core.view = nullptr;
    core.window = nullptr;
    g_object_unref(core.cancellable);
    core.cancellable = nullptr;
    core.backend = nullptr;
}

// One snapshot asked for: whose, its number, and whether the page had finished loading when it
// was asked (the load serial then, 0 while loading).
struct SnapshotRequest {
    WeakCore core;
    std::uint64_t number = 0;
    std::uint64_t load_serial = 0;
};

void snapshot_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest*>(data));
    const WeakCore* weak = &request->core;
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    auto core = weak->lock();
    if (!core) {
        if (surface)
            cairo_surface_destroy(surface);
        g_clear_error(&error);
        return;
    }
    --core->snapshots_running;
    // Snapshots may overlap (one asked for after a load finished does not wait for one asked
    // for while it loaded); a picture older than the one shown is dropped.
    const bool stale = request->number < core->snapshot_applied;
    if (!stale)
        core->snapshot_applied = request->number;
    if (!surface) {
        if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            Log::warn(std::string("web view: no picture of the page: ") + error->message);
        g_clear_error(&error);
    } else {
        cairo_surface_t* image = surface;
        if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
            image = cairo_surface_map_to_image(surface, nullptr);
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const std::size_t bytes =
            data ? static_cast<std::size_t>(cairo_image_surface_get_stride(image)) *
                       cairo_image_surface_get_height(image)
                 : 0;
        const bool unchanged = !stale && core->picture && bytes > 0 &&
                               core->picture->width() == cairo_image_surface_get_width(image) &&
                               core->picture->height() == cairo_image_surface_get_height(image) &&
                               core->picture_source.size() == bytes &&
                               std::memcmp(core->picture_source.data(), data, bytes) == 0;
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        if (!stale && !unchanged && bytes > 0) {
            core->picture_source.assign(data, data + bytes);
            rgba = to_rgba(image, w, h);
        }
        if (image != surface)
            cairo_surface_unmap_image(surface, image);
        cairo_surface_destroy(surface);
        if (unchanged && !core->state.loading && request->load_serial == core->load_serial)
            core->state.drawn = true;
        if (!rgba.empty()) {
            if (!core->state.loading && request->load_serial == core->load_serial)
                core->state.drawn = true;
            if (!core->picture) {
                core->picture = Texture::create(w, h, std::move(rgba), "web page");
                core->picture_time = now_seconds();
            } else if (core->picture->width() != w || core->picture->height() != h ||
                       core->picture->pixels() != rgba) {
                core->picture->set_pixels(w, h, std::move(rgba));
                core->picture_time = now_seconds();
            }
        }
    }
    if (core->snapshots_running == 0 && std::exchange(core->snapshot_again, false))
        request_snapshot(core);
}

void request_snapshot(const std::shared_ptr<PageCore>& core) {
    if (!core->view)
        return;
    const std::uint64_t serial = core->state.loading ? 0 : core->load_serial;
    // One that is running and was asked for in the same state of the load gives the same
    // picture: ask again once it is in. One asked for before the load finished cannot tell that
    // the finished page is drawn, so a new one starts at once beside it.
    if (core->snapshots_running > 0 && core->running_serial == serial) {
        core->snapshot_again = true;
        return;
    }
    ++core->snapshots_running;
    core->running_serial = serial;
    core->next_snapshot = now_seconds() + 1.0;
    webkit_web_view_get_snapshot(core->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, core->cancellable, snapshot_done,
                                 new SnapshotRequest{core, ++core->snapshots_asked, serial});
}

void WebKitBackend::pump() {
    // Everything GTK has ready now, without waiting; bounded so a busy page cannot hold the frame.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    while (!queue_.empty()) {
        auto [weak, event] = std::move(queue_.front());
        queue_.pop_front();
        if (auto core = weak.lock())
            event(*core);
    }
    const double now = now_seconds();
    for (const WeakCore& w : std::vector<WeakCore>(pages_)) {
        auto core = w.lock();
        if (!core || !core->visible)
            continue;
        if ((core->snapshot_soon >= 0 && now >= core->snapshot_soon) ||
            now >= core->next_snapshot) {
            core->snapshot_soon = -1;
            request_snapshot(core);
        }
    }
}

// --- GTK signal handlers: they only record and queue.

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto core = static_cast<WeakCore*>(data)->lock();
    if (!core)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    const auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
    if (!core->schemes.contains(scheme))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    core->backend->post(core, [url](PageCore& c) {
        if (c.events.scheme_navigation)
            c.events.scheme_navigation(url);
    });
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto core = static_cast<WeakCore*>(data)->lock();
    if (!core)
        return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri)
        core->state.url = uri;
    core->state.can_go_back = webkit_web_view_can_go_back(view);
    if (event == WEBKIT_LOAD_STARTED) {
        core->state.loading = true;
        core->state.drawn = false;
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        request_snapshot(core);
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    core->state.loading = false;
    ++core->load_serial;
    int status = 0;
    if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource))
            status = static_cast<int>(webkit_uri_response_get_status_code(response));
    }
    request_snapshot(core);
    const std::string url = core->state.url;
    core->backend->post(core, [status, url](PageCore& c) {
        if (c.events.finished)
            c.events.finished(status, url);
    });
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto core = static_cast<WeakCore*>(data)->lock();
    if (core && error &&
        !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        Log::warn(std::string("web view: the page did not load (") + error->message + ")");
    (void)uri;
    return FALSE;  // WebKit shows its error page
}

void on_close(WebKitWebView*, gpointer data) {
    auto core = static_cast<WeakCore*>(data)->lock();
    if (!core)
        return;
    core->backend->post(core, [](PageCore& c) {
        if (c.events.close_requested)
            c.events.close_requested();
    });
}

void free_weak(gpointer data, GClosure*) {
    delete static_cast<WeakCore*>(data);
}

template <class F>
void connect(WebKitWebView* view, const char* signal, F handler,
             const std::shared_ptr<PageCore>& core) {
    g_signal_connect_data(view, signal, G_CALLBACK(handler), new WeakCore(core), free_weak,
                          GConnectFlags(0));
}

void send_pointer(WebKitWebView* view, WebPage::Pointer kind, double x, double y) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    const GdkEventType type = kind == WebPage::Pointer::Down ? GDK_BUTTON_PRESS
                              : kind == WebPage::Pointer::Up ? GDK_BUTTON_RELEASE
                                                             : GDK_MOTION_NOTIFY;
    GdkEvent* event = gdk_event_new(type);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    const guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    if (type == GDK_MOTION_NOTIFY) {
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.send_event = TRUE;
        event->motion.time = time;
        event->motion.x = event->motion.x_root = x;
        event->motion.y = event->motion.y_root = y;
        event->motion.state = GDK_BUTTON1_MASK;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.send_event = TRUE;
        event->button.time = time;
        event->button.x = event->button.x_root = x;
        event->button.y = event->button.y_root = y;
        event->button.button = 1;
        event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    if (seat)
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

class WebKitPage final : public WebPage {
public:
    WebKitPage(WebKitBackend& backend, WebPageEvents events) : core_(std::make_shared<PageCore>()) {
        core_->backend = &backend;
        core_->events = std::move(events);
        core_->cancellable = g_cancellable_new();
        core_->window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(core_->window), core_->width, core_->height);
        core_->view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.context(), nullptr));
        gtk_container_add(GTK_CONTAINER(core_->window), GTK_WIDGET(core_->view));
        gtk_widget_show_all(core_->window);
        connect(core_->view, "decide-policy", on_decide_policy, core_);
        connect(core_->view, "load-changed", on_load_changed, core_);
        connect(core_->view, "load-failed", on_load_failed, core_);
        connect(core_->view, "close", on_close, core_);
        backend.add(core_);
    }
    ~WebKitPage() override {
        if (core_->backend)
            core_->backend->remove(core_.get());
        release(*core_);
    }

    void set_caught_schemes(std::set<std::string> schemes) override {
        core_->schemes = std::move(schemes);
    }
    void load(const std::string& url) override {
        core_->state.url = url;
        if (!core_->view)
            return;
        core_->state.loading = true;
        core_->state.drawn = false;
        webkit_web_view_load_uri(core_->view, url.c_str());
    }
    const WebPageState& state() const override { return core_->state; }
    void go_back() override {
        if (core_->view && webkit_web_view_can_go_back(core_->view))
            webkit_web_view_go_back(core_->view);
    }
    bool stop_loading(std::string& error) override {
        if (!core_->view) {
            error = "the web engine has ended";
            return false;
        }
        webkit_web_view_stop_loading(core_->view);
        return true;
    }
    bool clean_cache(std::string& error) override {
        if (!core_->backend) {
            error = "the web engine has ended";
            return false;
        }
        WebKitWebsiteDataManager* data =
            webkit_web_context_get_website_data_manager(core_->backend->context());
        if (!data) {
            error = "the web context has no data manager";
            return false;
        }
        webkit_website_data_manager_clear(
            data,
            static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                                WEBKIT_WEBSITE_DATA_DISK_CACHE),
            0, nullptr, nullptr, nullptr);
        return true;
    }
    void resize(int width, int height) override {
        width = std::max(1, width);
        height = std::max(1, height);
        if (!core_->view || (width == core_->width && height == core_->height))
            return;
        core_->width = width;
        core_->height = height;
        gtk_widget_set_size_request(GTK_WIDGET(core_->view), width, height);
        gtk_window_resize(GTK_WINDOW(core_->window), width, height);
        core_->snapshot_soon = now_seconds() + 0.05;
    }
    void request_picture() override {
        if (core_->view && core_->snapshots_running == 0)
            core_->snapshot_soon = now_seconds();
    }
    void set_visible(bool visible) override {
        core_->visible = visible;
        if (visible)
            core_->snapshot_soon = now_seconds();
    }
    void pointer(Pointer kind, double x, double y) override {
        if (!core_->view)
            return;
        send_pointer(core_->view, kind, x, y);
        if (kind == Pointer::Up)
            core_->snapshot_soon = now_seconds() + 0.1;
    }
    void find_link(const std::string& text,
                   std::function<void(bool, double, double)> done) override;
    std::shared_ptr<Texture> picture() const override { return core_->picture; }
    double picture_time() const override { return core_->picture_time; }

private:
    std::shared_ptr<PageCore> core_;
};

struct FindLink {
    WeakCore core;
    std::function<void(bool, double, double)> done;
};

void find_link_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FindLink> find(static_cast<FindLink*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string answer;
    if (value) {
        if (jsc_value_is_string(value)) {
            char* s = jsc_value_to_string(value);
            answer = s ? s : "";
            g_free(s);
        }
        g_object_unref(value);
    }
    g_clear_error(&error);
    auto core = find->core.lock();
    if (!core || !core->backend)
        return;
    bool ok = false;
    double x = 0, y = 0;
    if (const auto comma = answer.find(','); comma != std::string::npos) {
        x = std::strtod(answer.c_str(), nullptr);
        y = std::strtod(answer.c_str() + comma + 1, nullptr);
        ok = true;
    }
    core->backend->post(core, [ok, x, y, done = std::move(find->done)](PageCore&) {
        if (done)
            done(ok, x, y);
    });
}

void WebKitPage::find_link(const std::string& text,
                           std::function<void(bool, double, double)> done) {
    // The first link or button whose text contains `text`, scrolled into view; its centre.
    const std::string script =
        "(function(t){var es=document.querySelectorAll('a,button,input[type=button],"
        "input[type=submit],[onclick]');for(var i=0;i<es.length;i++){var e=es[i];"
        "var s=(e.innerText||e.value||e.textContent||'');if(s.indexOf(t)<0)continue;"
        "e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
        "if(r.width>0&&r.height>0)return (r.left+r.width/2)+','+(r.top+r.height/2);}"
        "return '';})(" +
        nlohmann::json(text).dump() + ")";
    if (!core_->view) {
        if (done)
            done(false, 0, 0);
        return;
    }
    webkit_web_view_evaluate_javascript(
        core_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        core_->cancellable, find_link_done, new FindLink{core_, std::move(done)});
}

std::unique_ptr<WebPage> WebKitBackend::create_page(WebPageEvents events) {
    return std::make_unique<WebKitPage>(*this, std::move(events));
}

}  // namespace

// The module's entry (see web_backend_open.cpp): the backend on the display, or null with the
// reason in `why_not`.
extern "C" WebBackend* pelumo_open_webkit_backend(FrameLoop* loop, std::string* why_not) {
    // The app keeps its own locale; GTK must not change it.
    gtk_disable_setlocale();
    // Pages are drawn by the web process into pictures the app uploads itself; GPU compositing
    // in this process would make its own GL context current on the app's thread, behind the
    // renderer's back (the app's frame then draws nothing).
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    if (!gtk_init_check(nullptr, nullptr)) {
        *why_not = "GTK cannot open the display";
        return nullptr;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    if (!context) {
        *why_not = "WebKit gives no web context";
        return nullptr;
    }
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return new WebKitBackend(*loop, context);
}

}  // namespace pelumo
