/*
 * Lays a browser page over a scene object's rectangle and carries input and events between the
 * two. attach() registers the view with the current backend, makes its page and starts following
 * the target; update() then keeps the overlay's place, the page's size, the picture and the
 * spinner in step. Pointer events reach the page through a component on the overlay, and the
 * page's events come back through weak references. on_screen() decides visibility and
 * sync_visibility() passes it to both overlay and page. The page, the overlay and the followed
 * object can each be missing, so methods check before using them.
 */
#include "engine/web/web_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/pointer_events.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/web/web_spinner.h"

namespace pelumo {

namespace {

// On the page's object: hands the pointer over the page's rectangle to its view.
class WebViewInput final : public Component,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public InitializeDragHandler,
                           public DragHandler {
public:
    static constexpr std::string_view kTypeName = "WebViewInput";
    std::string_view type_name() const override { return kTypeName; }
    Ref<WebView> view;

    void on_pointer_down(PointerEventData& e) override { send(WebPage::Pointer::Down, e); }
    void on_pointer_up(PointerEventData& e) override { send(WebPage::Pointer::Up, e); }
    void on_initialize_drag(PointerEventData&) override {}
    // Move comes only from drags; a pointer passing over without a press is not reported to the
    // page.
    void on_drag(PointerEventData& e) override { send(WebPage::Pointer::Move, e); }

private:
    void send(WebPage::Pointer kind, const PointerEventData& e) {
        if (WebView* v = view.get())
            v->pointer(kind, e.position);
    }
};

}  // namespace

WebView* WebView::attach(SceneObject& target) {
    WebBackend* backend = WebBackend::current();
    if (!backend) {
        Log::error("web view: this run has no web backend");
        return nullptr;
    }
    auto* view = target.add_component<WebView>();
    backend->add_view(*view);
    WebPageEvents events;
    // The callbacks hold a weak reference, so an event arriving after the view has gone does
    // nothing.
    const Ref<WebView> self = view->ref<WebView>();
    events.scheme_navigation = [self](const std::string& url) {
        if (WebView* v = self.get())
            v->message(url);
    };
    events.finished = [self](int status, const std::string& url) {
        if (WebView* v = self.get())
            v->on_page_finished.invoke(*v, status, url);
    };
    events.close_requested = [self] {
        if (WebView* v = self.get())
            v->close_requested();
    };
    // The page must be in place before follow(), whose sync_visibility() tells it whether it is on
    // screen; an on_enable() during add_component() would have found no page to tell.
    view->page_ = backend->create_page(std::move(events));
    view->follow(target);
    return view;
}

std::vector<WebView*> WebView::live_views() {
    WebBackend* backend = WebBackend::current();
    return backend ? backend->views() : std::vector<WebView*>{};
}

WebView* WebView::shown_view() {
    const auto views = live_views();
    // views() lists the oldest first, so this walks backwards: with several views on screen, the
    // one attached last wins, whichever was shown last.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->on_screen())
            return *it;
    }
    return nullptr;
}

// The page's object hangs under the overlay root, not under this view's object, so it does not go
// with the view and has to be destroyed here.
void WebView::on_destroy() {
    if (SceneObject* o = page_object_.get())
        o->destroy();
    page_.reset();
}

void WebView::set_spinner_text(std::string text) {
    // Kept even without a spinner, because make_page_object() hands it to each spinner it builds.
    spinner_text_ = std::move(text);
    if (WebSpinner* spinner = spinner_.get())
        spinner->set_text(spinner_text_);
}

void WebView::follow(SceneObject& target) {
    followed_ = target.ref();
    if (!page_object_)
        make_page_object();
    place_page();
    sync_visibility();
}

// Pages are drawn above the whole interface, as a platform's own web view lies over the app: on
// a canvas of their own in front of every other, placed over the followed rectangle each frame.
SceneObject* WebView::overlay_root() {
    Scene* scene = object().scene();
    if (!scene)
        return nullptr;
    // Views share one overlay root per scene, found by its name; only the first to need it creates
    // it.
    if (SceneObject* root = scene->find(kOverlayName))
        return root;
    SceneObject* root = scene->create_object(kOverlayName);
    root->add_component<Canvas>()->set_sort_order(kOverlaySortOrder);
    root->keep_across_scenes();
    return root;
}

void WebView::make_page_object() {
    SceneObject* root = overlay_root();
    if (!root)
        return;
    SceneObject* page = root->create_child("WebViewPage");
    auto* image = page->add_component<Image>();
    image->set_color(Color::white());
    auto* input = page->add_component<WebViewInput>();
    input->view = ref<WebView>();
    SceneObject* spinner_object = page->create_child("Spinner");
    spinner_object->rect().set_anchors({0, 0}, {1, 1});
    spinner_object->rect().set_offset_min({0, 0});
    spinner_object->rect().set_offset_max({0, 0});
    auto* spinner = spinner_object->add_component<WebSpinner>();
    spinner->set_text(spinner_text_);
    spinner_object->set_active(false);
    page_object_ = page->ref();
    picture_image_ = image->ref<Image>();
    spinner_ = spinner->ref<WebSpinner>();
    // The new image has no sprite yet. Forgetting the last texture makes update() set it again
    // even if the page's picture has not changed.
    shown_texture_.reset();
    place_page();
    sync_visibility();
}

// Places the page over the box that encloses the target's four corners in the overlay's
// coordinates, so a rotated target gets an upright page around it. If a corner cannot be
// converted, the page keeps its last place.
void WebView::place_page() {
    SceneObject* page = page_object_.get();
    SceneObject* target = followed_.get();
    if (!page || !target || !page->parent())
        return;
    const RectTransform& overlay = page->parent()->rect();
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vec2 corner : target->rect().world_corners()) {
        const auto local = overlay.world_to_local(corner);
        if (!local)
            return;
        lo = {std::min(lo.x, local->x), std::min(lo.y, local->y)};
        hi = {std::max(hi.x, local->x), std::max(hi.y, local->y)};
    }
    const Rect parent = overlay.rect();
    const Vec2 centre = (lo + hi) * 0.5f;
    page->rect().set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // Anchors sit at the parent's centre, so the position is counted from there: corners from
    // (100, 50) to (500, 350) give centre (300, 200) and size 400 by 300, and a parent centred on
    // (0, 0) leaves the position at (300, 200).
    page->rect().set_anchored_position(centre - parent.center());
    page->rect().set_size_delta(hi - lo);
}

void WebView::add_url_scheme(const std::string& scheme) {
    std::string lower = scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    schemes_.insert(lower);
    // The page is handed the whole set, not just the new scheme.
    if (page_)
        page_->set_caught_schemes(schemes_);
}

void WebView::load(const std::string& url) {
    if (page_)
        page_->load(url);
}

const std::string& WebView::url() const {
    // The method returns a reference, so the empty result needs an object that outlives the call.
    static const std::string none;
    return page_ ? page_->state().url : none;
}

bool WebView::loading() const {
    return page_ && page_->state().loading;
}

void WebView::show() {
    visible_ = true;
    ++shown_serial_;
    sync_visibility();
}

void WebView::hide() {
    visible_ = false;
    sync_visibility();
}

// show() only states a wish: the view's own object and component must be active too, and so must
// the followed object, which can be a different one.
bool WebView::on_screen() const {
    const SceneObject* target = followed_.get();
    return visible_ && attached() && object().active_in_hierarchy() && active_and_enabled() &&
           target && target->active_in_hierarchy();
}

void WebView::sync_visibility() {
    const bool shown = on_screen();
    if (SceneObject* page = page_object_.get()) {
        if (page->active_self() != shown)
            page->set_active(shown);
    }
    if (page_)
        page_->set_visible(shown);
}

void WebView::on_enable() {
    sync_visibility();
}

void WebView::on_disable() {
    // Not through sync_visibility: the flags of a disabling component may still read enabled.
    if (SceneObject* page = page_object_.get())
        page->set_active(false);
    if (page_)
        page_->set_visible(false);
}

bool WebView::can_go_back() const {
    return page_ && page_->state().can_go_back;
}

void WebView::go_back() {
    if (page_)
        page_->go_back();
}

bool WebView::stop_loading(std::string& error) {
    if (!page_) {
        error = "the web view has no page";
        return false;
    }
    return page_->stop_loading(error);
}

bool WebView::clean_cache(std::string& error) {
    if (!page_) {
        error = "the web view has no page";
        return false;
    }
    return page_->clean_cache(error);
}

bool WebView::clear_all_cookies(std::string& error) {
    WebBackend* backend = WebBackend::current();
    if (!backend) {
        error = "this run has no web backend";
        return false;
    }
    return backend->clear_all_cookies(error);
}

// Maps a window point to page pixels through the target's local rectangle, turning y over because
// the page counts from the top. With a rectangle from (-200, -150), 400 by 300, and a page of 800
// by 600, local (-100, 100) becomes (200, 100). Points outside are not clamped, so a drag leaving
// the rectangle can give negative values.
std::optional<Vec2> WebView::window_to_page(Vec2 p) const {
    const SceneObject* target = followed_.get();
    if (!target || page_size_.x <= 0 || page_size_.y <= 0)
        return std::nullopt;
    const auto local = target->rect().world_to_local(p);
    const Rect r = target->rect().rect();
    if (!local || r.width <= 0 || r.height <= 0)
        return std::nullopt;
    return Vec2{(local->x - r.x) / r.width * page_size_.x,
                (r.y + r.height - local->y) / r.height * page_size_.y};
}

// The inverse of window_to_page(): in the same example, page point (200, 100) goes back to local
// (-100, 100) before it is turned into a window point.
std::optional<Vec2> WebView::page_to_window(Vec2 q) const {
    const SceneObject* target = followed_.get();
    if (!target || page_size_.x <= 0 || page_size_.y <= 0)
        return std::nullopt;
    const Rect r = target->rect().rect();
    const Vec2 local{r.x + q.x / page_size_.x * r.width,
                     r.y + r.height - q.y / page_size_.y * r.height};
    return target->rect().local_to_world(local);
}

void WebView::pointer(WebPage::Pointer kind, Vec2 window_point) {
    if (!page_ || !visible_)
        return;
    if (auto q = window_to_page(window_point))
        page_->pointer(kind, q->x, q->y);
}

void WebView::find_link(const std::string& text, std::function<void(bool, Vec2)> done) {
    if (!page_) {
        if (done)
            done(false, {});
        return;
    }
    // The answer may come after the view has gone. The caller is still told then, with false, just
    // as when no link is found or the point cannot be mapped.
    const Ref<WebView> self = ref<WebView>();
    page_->find_link(text, [self, done = std::move(done)](bool ok, double x, double y) {
        WebView* v = self.get();
        std::optional<Vec2> w;
        if (v && ok)
            w = v->page_to_window(Vec2{static_cast<float>(x), static_cast<float>(y)});
        if (done)
            done(w.has_value(), w.value_or(Vec2{}));
    });
}

std::shared_ptr<Texture> WebView::picture() const {
    return page_ ? page_->picture() : nullptr;
}

// True only once update() has put the fitting picture into the overlay image, so it can lag behind
// the page's own drawn flag.
bool WebView::page_drawn() const {
    return page_ && page_->state().drawn && !page_->state().loading && picture_ready() &&
           shown_texture_ == page_->picture();
}

// Allows one pixel of difference each way: a page 400 wide accepts pictures 399 to 401 wide. A
// picture from before a resize fails here and is not put on screen.
bool WebView::picture_ready() const {
    auto p = picture();
    return p && std::abs(p->width() - page_size_.x) <= 1 &&
           std::abs(p->height() - page_size_.y) <= 1;
}
double WebView::picture_time() const {
    return page_ ? page_->picture_time() : -1;
}

void WebView::message(const std::string& url) {
    auto m = parse_web_view_message(url);
    if (!m)
        return;
    on_message_received.invoke(*this, *m);
}

void WebView::close_requested() {
    // Without a handler, closing is allowed.
    const bool allow = on_should_close ? on_should_close(*this) : true;
    if (!allow)
        return;
    std::string ignored;
    // The error is dropped because the view hides whether or not the load could be stopped.
    // Nothing is destroyed, so show() can bring the same page back.
    stop_loading(ignored);
    hide();
}

void WebView::update() {
    SceneObject* target = followed_.get();
    if (!target) {
        // The followed object went: fill our own rectangle again.
        follow(object());
        target = followed_.get();
    }
    if (!page_ || !target)
        return;
    if (!page_object_)
        make_page_object();  // the overlay went with a scene change
    place_page();
    sync_visibility();
    const Rect bounds = target->rect().world_bounds();
    const Vec2 size{std::round(bounds.width), std::round(bounds.height)};
    // The page is resized only when the rounded size changes, not each time the target moves.
    if (size.x != page_size_.x || size.y != page_size_.y) {
        page_size_ = size;
        page_->resize(static_cast<int>(size.x), static_cast<int>(size.y));
    }
    if (page_->picture() && !picture_ready())
        page_->request_picture();  // taken before the page had its size
    // While the new size has no picture yet, the texture is null and the image keeps its last
    // sprite.
    auto texture = picture_ready() ? page_->picture() : nullptr;
    // Compares the texture object, not its contents, so a picture redrawn into the same texture
    // needs no new sprite.
    if (texture && texture != shown_texture_) {
        shown_texture_ = texture;
        if (Image* image = picture_image_.get())
            image->set_sprite(Sprite::whole(texture, "web page"));
    }
    if (WebSpinner* spinner = spinner_.get()) {
        // Spins during a load and also before this overlay has received its first picture.
        const bool spin = spinner_on_ && (page_->state().loading || !shown_texture_);
        if (spinner->object().active_self() != spin)
            spinner->object().set_active(spin);
    }
    if (visible_ && back_button_) {
        Input* input = Services::get().input;
        if (input && input->back_pressed_this_frame()) {
            // The key is taken before acting on it. It steps back through the page's history
            // first; with none left it asks to close the view, as the page itself can, so
            // on_should_close may refuse.
            input->take_back_key();
            if (can_go_back())
                go_back();
            else
                close_requested();
        }
    }
}

}  // namespace pelumo
