/*
 * Turns the pages of a two-page book by moving one point, the dragged corner, across it. A drag or
 * an automatic flip first calls a Drag method, which sets the mode and the three pictures of the
 * turn; later points go through the ToPoint method of that mode, which lays out the curl and
 * stores the point in f and the resulting corner in c. ReleasePage reads c to choose between
 * TweenForward and TweenBack, and both end in EndTurn, which restores the resting pictures.
 * InitOrigin must run before a turn, since the release tweens aim at the corners it stores.
 */
#include "logic/ui/book_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/pointer_relay.h"

namespace Hotfix::UI {

using pelumo::Vec2;

namespace {

pelumo::Image* ImageAt(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return o ? o->get_component<pelumo::Image>() : nullptr;
}

}  // namespace

BookPanel::BookPanel(std::string url) : UIPanel(std::move(url)) {
    enableShadowEffect = true;
    PageFlipTime = 1.0f;
    AnimationFramesCount = 40;
    TimeBetweenPages = 1.0f;
    DelayBeforeStarting = 0.0f;
    AutoStartFlip = true;
}

BookPanel::~BookPanel() {
    // The steps capture this, so a sequence still running must not outlive the panel.
    m_steps.kill();
}

void BookPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    m_left = pelumo::Ref<pelumo::Image>(ImageAt(root, "Left"));
    m_right = pelumo::Ref<pelumo::Image>(ImageAt(root, "Right"));
    m_leftNext = pelumo::Ref<pelumo::Image>(ImageAt(root, "LeftNext"));
    m_rightNext = pelumo::Ref<pelumo::Image>(ImageAt(root, "RightNext"));
    m_background = pelumo::Ref<pelumo::Image>(ImageAt(root, "Image"));
    m_nextPageClip = pelumo::Ref<pelumo::SceneObject>(FindObject("NextPageClip"));
    m_clippingPlane = pelumo::Ref<pelumo::SceneObject>(FindObject("TurnPageClip"));
    m_shadow = pelumo::Ref<pelumo::SceneObject>(FindObject("Right/Shadow"));
    m_shadowLTR = pelumo::Ref<pelumo::SceneObject>(FindObject("Left/ShadowLTR"));
    m_curl = pelumo::Ref<pelumo::PageCurl>(Find<pelumo::PageCurl>("Curl"));
    // Init shows this picture on both page places and PageOr falls back to it, so it is read here,
    // before either needs it; without an "Image" element it is null.
    background = m_background ? m_background->sprite() : nullptr;
    for (const char* missing :
         {m_left ? "" : "Left", m_right ? "" : "Right", m_leftNext ? "" : "LeftNext",
          m_rightNext ? "" : "RightNext", m_curl ? "" : "Curl"})
        if (*missing)
            pelumo::Log::error(std::string("BookPanel: no ") + missing + " in " + url());
}

void BookPanel::Init() {
    UIPanel::Init();
    for (pelumo::Image* face : {m_left.get(), m_right.get()})
        if (face)
            face->object().set_active(false);
    for (pelumo::SceneObject* s : {m_shadow.get(), m_shadowLTR.get()})
        if (s)
            s->set_active(false);
    // Finger dragging: a press on a page starts a turn of it, the release ends it.
    auto wire = [this](pelumo::Image* page, bool right) {
        if (!page)
            return;
        // The relays sit on the resting page images, as the turning faces have just been made
        // inactive. The handlers check interactable when they fire, so it can be switched at run
        // time without wiring anything again.
        auto* relay = page->object().get_or_add_component<pelumo::PointerEventRelay>();
        relay->add_listener(pelumo::PointerEventType::Down, [this, right](auto&) {
            right ? OnMouseDragRightPage() : OnMouseDragLeftPage();
        });
        relay->add_listener(pelumo::PointerEventType::Up, [this](auto&) { OnMouseRelease(); });
    };
    wire(m_rightNext.get(), true);
    wire(m_leftNext.get(), false);
    // Until pages are given both places show the background, or nothing without one.
    ShowPicture(m_leftNext.get(), background);
    ShowPicture(m_rightNext.get(), background);
}

float BookPanel::Height() const {
    pelumo::RectTransform* r = layoutRect();
    return r ? r->rect().height : 0.0f;
}

pelumo::BookFrame BookPanel::frame() const {
    pelumo::RectTransform* r = layoutRect();
    const pelumo::Rect rect = r ? r->rect() : pelumo::Rect{};
    return pelumo::BookFrame::of_size(rect.width, rect.height);
}

// Measures the book from the panel's current rectangle, so it has to be called again when that
// size changes: the corners kept here are the goals of the release tweens. It also goes back to
// page 0.
void BookPanel::InitOrigin() {
    UpdateSprites();
    const pelumo::BookFrame b = frame();
    sb = b.sb;
    ebr = b.ebr;
    ebl = b.ebl;
    st = b.st;
    radius1 = b.radius1;
    radius2 = b.radius2;
    currentPage = 0;
    const float w = b.width, h = b.height;
    if (pelumo::SceneObject* clip = m_nextPageClip.get())
        clip->rect().set_size({w / 2, 3 * h});
    if (pelumo::SceneObject* clip = m_clippingPlane.get())
        clip->rect().set_size({w + h, 3 * h});
    // d is the diagonal of one page, and the shadow strip is a quarter of the book's width longer.
    // For a 600 by 400 book d is sqrt(300 * 300 + 400 * 400) = 500 and s is 650; the pivot then
    // sits at 150 / 650, about 0.23 of the strip's height, which is w / 4.
    const float d = std::sqrt((w / 2) * (w / 2) + h * h);
    const float s = w / 4 + d;
    if (pelumo::SceneObject* shadow = m_shadow.get()) {
        shadow->rect().set_size({w / 2, s});
        shadow->rect().set_pivot({1, (w / 4) / s});
    }
    if (pelumo::SceneObject* shadow = m_shadowLTR.get()) {
        shadow->rect().set_size({w / 2, s});
        shadow->rect().set_pivot({0, (w / 4) / s});
    }
}

void BookPanel::ShowPicture(pelumo::Image* image, const std::shared_ptr<pelumo::Sprite>& sprite) {
    if (!image)
        return;
    image->set_sprite(sprite);
    // Without a picture the place stays transparent rather than a blank rectangle.
    image->set_enabled(sprite != nullptr);
}

std::shared_ptr<pelumo::Sprite> BookPanel::PageOr(int index) const {
    if (index >= 0 && index < TotalPageCount())
        return bookPages[static_cast<std::size_t>(index)];
    return background;
}

void BookPanel::UpdateSprites() {
    if (bookPages.empty())
        return;
    const int count = TotalPageCount();
    // currentPage is the page on the right, and the one before it is on the left. With 4 pages, 0
    // shows the background and page 0, 2 shows pages 1 and 2, and 4 shows page 3 and the
    // background.
    ShowPicture(m_leftNext.get(),
                currentPage > 0 && currentPage <= count ? PageOr(currentPage - 1) : background);
    ShowPicture(m_rightNext.get(),
                currentPage >= 0 && currentPage < count ? PageOr(currentPage) : background);
}

std::shared_ptr<pelumo::Texture> BookPanel::CaptureCamera(pelumo::Camera* camera,
                                                          pelumo::Rect rect) {
    pelumo::Display* display = pelumo::Services::get().display;
    if (!display) {
        pelumo::Log::error("BookPanel: no screen to capture");
        return nullptr;
    }
    const int sw = display->renderer().output_width(), sh = display->renderer().output_height();
    auto whole = display->capture(camera, sw, sh);
    if (!whole)
        return nullptr;
    // The corner is clamped first and the size then to what is left of the screen, so the copy
    // below stays inside the source. On a screen 1920 wide, x 1800 with width 300 gives x0 1800
    // and w 120.
    const int x0 = std::clamp(static_cast<int>(std::lround(rect.x)), 0, sw);
    const int y0 = std::clamp(static_cast<int>(std::lround(rect.y)), 0, sh);
    const int w = std::clamp(static_cast<int>(std::lround(rect.width)), 0, sw - x0);
    const int h = std::clamp(static_cast<int>(std::lround(rect.height)), 0, sh - y0);
    if (x0 == 0 && y0 == 0 && w == sw && h == sh)
        return whole;
    if (w <= 0 || h <= 0) {
        pelumo::Log::error("BookPanel: nothing of the screen inside the capture rectangle");
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    const auto& src = whole->pixels();
    for (int y = 0; y < h; ++y)
        std::copy_n(src.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * sw + x0) * 4, w * 4,
                    rgba.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    return pelumo::Texture::create(w, h, std::move(rgba), "capture");
}

void BookPanel::UpdatePagesByCurrentScreen() {
    pelumo::Scene* scene = transform() ? transform()->scene() : nullptr;
    pelumo::SceneObject* camObject = scene ? scene->find(kCameraPath) : nullptr;
    pelumo::Camera* camera = camObject ? camObject->get_component<pelumo::Camera>() : nullptr;
    if (!camera)
        pelumo::Log::warn(std::string("BookPanel: no camera at ") + kCameraPath +
                          "; capturing every canvas");
    pelumo::Display* display = pelumo::Services::get().display;
    const int sw = display ? display->renderer().output_width() : 0;
    const int sh = display ? display->renderer().output_height() : 0;
    auto texture =
        CaptureCamera(camera, pelumo::Rect{0, 0, static_cast<float>(sw), static_cast<float>(sh)});
    if (!texture)
        return;
    auto sprite = std::make_shared<pelumo::Sprite>();
    sprite->name = "BookPage";
    sprite->texture = texture;
    sprite->rect = pelumo::Rect{0, 0, static_cast<float>(texture->width()),
                                static_cast<float>(texture->height())};
    // One picture fills both pages, so the turning leaf has the screen on its front and back, and
    // one right turn reaches the end of the book at currentPage 2. The page places are not redrawn
    // here; UpdateSprites or InitOrigin does that.
    bookPages = {sprite, sprite};
}

void BookPanel::RunSteps(int count, float interval, std::function<void(int)> step,
                         HotCallback<> done) {
    // A release starts its steps from the last step of the path: the path's sequence is ending
    // then, so it is left to end by itself.
    pelumo::TweenManager* tweens = pelumo::TweenManager::current();
    if (!tweens) {
        // Everything then happens within this call: an automatic turn runs its path, ReleasePage
        // and the release tween, and any OnFlip is called before FlipRightPage or FlipLeftPage
        // returns.
        pelumo::Log::error("BookPanel: no tween scheduler; the turn jumps to its end");
        for (int i = 0; i < count; ++i) step(i);
        if (done)
            done();
        return;
    }
    m_steps = tweens->sequence();
    for (int i = 0; i < count; ++i) {
        m_steps.append_interval(interval);
        m_steps.append_callback([step, i] { step(i); });
    }
    m_steps.append_callback([done] {
        if (done)
            done();
    });
    if (pelumo::SceneObject* root = transform())
        m_steps.set_link(*root);
}

void BookPanel::Layout(Vec2 point) {
    if (mode == FlipType::RightToLeft)
        UpdateBookRTLToPoint(point);
    else
        UpdateBookLTRToPoint(point);
}

void BookPanel::UpdateBookRTLToPoint(Vec2 point) {
    mode = FlipType::RightToLeft;
    // f has to hold the last point laid out: UpdateBook eases from it and the release steps add to
    // it.
    f = point;
    const pelumo::CurlLayout l = pelumo::curl_layout(frame(), mode, point);
    // ReleasePage decides from this corner, which the geometry derived from the point, not from
    // the point itself.
    c = l.corner;
    if (pelumo::SceneObject* clip = m_clippingPlane.get()) {
        clip->rect().set_pivot({1, 0.35f});
        clip->rect().set_rotation(l.clip_rotation);
        clip->rect().set_local_position(l.fold_bottom);
    }
    if (pelumo::SceneObject* clip = m_nextPageClip.get()) {
        clip->rect().set_rotation(l.clip_rotation);
        clip->rect().set_local_position(l.fold_bottom);
    }
    if (pelumo::PageCurl* curl = m_curl.get()) {
        curl->set_shadow(enableShadowEffect);
        curl->set_layout(l);
    }
}

void BookPanel::UpdateBookLTRToPoint(Vec2 point) {
    mode = FlipType::LeftToRight;
    f = point;
    const pelumo::CurlLayout l = pelumo::curl_layout(frame(), mode, point);
    c = l.corner;
    if (pelumo::SceneObject* clip = m_clippingPlane.get()) {
        clip->rect().set_rotation(l.clip_rotation);
        clip->rect().set_local_position(l.fold_bottom);
    }
    if (pelumo::SceneObject* clip = m_nextPageClip.get()) {
        clip->rect().set_rotation(l.clip_rotation);
        clip->rect().set_local_position(l.fold_bottom);
    }
    if (pelumo::PageCurl* curl = m_curl.get()) {
        curl->set_shadow(enableShadowEffect);
        curl->set_layout(l);
    }
}

void BookPanel::DragRightPageToPoint(Vec2 point) {
    // Nothing is left to turn on the right. pageDragging is not set, so a press here starts no
    // turn for Update or the release to act on.
    if (currentPage >= TotalPageCount())
        return;
    pageDragging = true;
    mode = FlipType::RightToLeft;
    f = point;
    if (pelumo::SceneObject* clip = m_nextPageClip.get())
        clip->rect().set_pivot({0, 0.12f});
    if (pelumo::SceneObject* clip = m_clippingPlane.get())
        clip->rect().set_pivot({1, 0.35f});
    const int count = TotalPageCount();
    // front is the face being lifted, back its reverse and under the page it uncovers. With 4
    // pages at currentPage 0 they are pages 0, 1 and 2; at currentPage 2 they are pages 2, 3 and
    // the background.
    const auto front = PageOr(currentPage);
    const auto back = currentPage < count - 1 ? PageOr(currentPage + 1) : background;
    const auto under = currentPage < count - 2 ? PageOr(currentPage + 2) : background;
    if (pelumo::Image* left = m_left.get())
        left->set_sprite(front);
    if (pelumo::Image* right = m_right.get())
        right->set_sprite(back);
    if (pelumo::Image* next = m_rightNext.get()) {
        next->set_sprite(under);
        next->set_enabled(false);  // the curl draws what of it shows
    }
    if (pelumo::PageCurl* curl = m_curl.get())
        curl->set_pages(under, front, back);
    UpdateBookRTLToPoint(point);
}

void BookPanel::DragLeftPageToPoint(Vec2 point) {
    if (currentPage <= 0)
        return;
    pageDragging = true;
    mode = FlipType::LeftToRight;
    f = point;
    // A left turn hinges the clips on the opposite side, so their x pivots are swapped against
    // DragRightPageToPoint. They are set here because UpdateBookLTRToPoint changes only rotation
    // and position.
    if (pelumo::SceneObject* clip = m_nextPageClip.get())
        clip->rect().set_pivot({1, 0.12f});
    if (pelumo::SceneObject* clip = m_clippingPlane.get())
        clip->rect().set_pivot({0, 0.35f});
    // The mirror of the right turn, counting down: at currentPage 4 the front is page 3, the back
    // page 2 and the uncovered page 1; at currentPage 2 they are pages 1, 0 and the background.
    const auto front = PageOr(currentPage - 1);
    const auto back = currentPage >= 2 ? PageOr(currentPage - 2) : background;
    const auto under = currentPage > 2 ? PageOr(currentPage - 3) : background;
    if (pelumo::Image* right = m_right.get())
        right->set_sprite(front);
    if (pelumo::Image* left = m_left.get())
        left->set_sprite(back);
    if (pelumo::Image* next = m_leftNext.get()) {
        next->set_sprite(under);
        next->set_enabled(false);
    }
    if (pelumo::PageCurl* curl = m_curl.get())
        curl->set_pages(under, front, back);
    UpdateBookLTRToPoint(point);
}

void BookPanel::Update() {
    UIPanel::Update();
    if (pageDragging && interactable)
        UpdateBook();
}

void BookPanel::UpdateBook() {
    pelumo::Input* input = pelumo::Services::get().input;
    if (!input)
        return;
    const Vec2 target = transformPoint(input->pointer_position());
    // The corner covers a share of the remaining distance that grows with the frame time: a 0.016
    // s frame covers 16 percent of it, and from 0.1 s on the clamp makes it land on the pointer
    // instead of overshooting.
    const float k = std::clamp(static_cast<float>(pelumo::Time::delta()) * 10.0f, 0.0f, 1.0f);
    Layout(f + (target - f) * k);
}

Vec2 BookPanel::transformPoint(Vec2 screenPos) {
    if (!canvas) {
        pelumo::SceneObject* root = transform();
        canvas = pelumo::Ref<pelumo::Canvas>(root ? root->get_component_in_parent<pelumo::Canvas>()
                                                  : nullptr);
    }
    if (!canvas) {
        pelumo::Log::error("需要canvas");
        return {};
    }
    // Every canvas here is drawn over the window: the window point maps straight into the
    // panel's space.
    pelumo::SceneObject* root = transform();
    const auto local = root ? root->rect().world_to_local(screenPos) : std::nullopt;
    // A point that cannot be converted becomes the origin, the centre of the book.
    return local ? *local : Vec2{};
}

void BookPanel::OnMouseDragRightPage() {
    if (!interactable)
        return;
    pelumo::Input* input = pelumo::Services::get().input;
    DragRightPageToPoint(transformPoint(input ? input->pointer_position() : Vec2{}));
}

void BookPanel::OnMouseDragLeftPage() {
    if (!interactable)
        return;
    pelumo::Input* input = pelumo::Services::get().input;
    DragLeftPageToPoint(transformPoint(input ? input->pointer_position() : Vec2{}));
}

void BookPanel::OnMouseRelease() {
    if (!interactable)
        return;
    ReleasePage();
}

void BookPanel::ReleasePage() {
    if (!pageDragging)
        return;
    // Cleared before the tween starts, so that Update stops pulling the corner to the pointer
    // while the release steps move it.
    pageDragging = false;
    if (pelumo::curl_release_goes_forward(frame(), mode, c))
        TweenForward();
    else
        TweenBack();
}

void BookPanel::TweenForward() {
    TweenTo(mode == FlipType::RightToLeft ? ebl : ebr, 0.15f, [this] { Flip(); });
}

void BookPanel::TweenBack() {
    TweenTo(mode == FlipType::RightToLeft ? ebr : ebl, 0.15f, [this] { EndTurn(false); });
}

void BookPanel::TweenTo(Vec2 to, float duration, HotCallback<> onFinish) {
    const int n = pelumo::curl_tween_step_count(duration);
    if (n <= 0) {
        Layout(to);
        if (onFinish)
            onFinish();
        return;
    }
    // The distance is cut into n equal moves. Each adds to f, which the previous Layout has
    // advanced, so going from x 300 to -300 in 6 steps passes 200, 100, 0 and so on until -300.
    const Vec2 displacement = (to - f) / static_cast<float>(n);
    RunSteps(
        n, pelumo::kCurlTweenStep, [this, displacement](int) { Layout(f + displacement); },
        std::move(onFinish));
}

void BookPanel::EndTurn(bool turned) {
    // mode still tells the direction of the turn that is ending. A leaf has two faces, hence the
    // move by two, and currentPage must change before UpdateSprites picks the pictures.
    if (turned)
        currentPage += mode == FlipType::RightToLeft ? 2 : -2;
    for (pelumo::Image* face : {m_left.get(), m_right.get()})
        if (face)
            face->object().set_active(false);
    if (pelumo::Image* next = m_leftNext.get())
        next->set_enabled(true);
    if (pelumo::Image* next = m_rightNext.get())
        next->set_enabled(true);
    UpdateSprites();
    pageDragging = false;
    // One book can turn again once a turn is over.
    isFlipping = false;
    if (pelumo::PageCurl* curl = m_curl.get())
        curl->clear();
    for (pelumo::SceneObject* s : {m_shadow.get(), m_shadowLTR.get()})
        if (s)
            s->set_active(false);
}

void BookPanel::Flip() {
    // The turn is finished before the callback, so OnFlip sees the new currentPage with isFlipping
    // cleared and can start the next turn.
    EndTurn(true);
    if (OnFlip) {
        auto onFlip = OnFlip;  // the callback may destroy the panel
        onFlip();
    }
}

void BookPanel::FlipRightPage() {
    // isFlipping bars a second automatic turn until EndTurn clears it, which is after the release
    // tween and not just the path. In an empty book 0 >= 0 refuses the turn as well.
    if (isFlipping || currentPage >= TotalPageCount())
        return;
    isFlipping = true;
    pelumo::Log::info("book: turning the right page " + std::to_string(currentPage));
    const pelumo::CurlPath path =
        pelumo::curl_auto_path(frame(), FlipType::RightToLeft, PageFlipTime, AnimationFramesCount);
    // Picks the pictures and sets pageDragging, without which the ReleasePage at the end of the
    // path would return at once and leave the turn unfinished.
    DragRightPageToPoint(path.start);
    RunSteps(
        static_cast<int>(path.steps.size()), path.step_time,
        [this, steps = path.steps](int i) {
            UpdateBookRTLToPoint(steps[static_cast<std::size_t>(i)]);
        },
        [this] { ReleasePage(); });
}

void BookPanel::FlipLeftPage() {
    if (isFlipping || currentPage <= 0)
        return;
    isFlipping = true;
    pelumo::Log::info("book: turning the left page " + std::to_string(currentPage));
    const pelumo::CurlPath path =
        pelumo::curl_auto_path(frame(), FlipType::LeftToRight, PageFlipTime, AnimationFramesCount);
    DragLeftPageToPoint(path.start);
    RunSteps(
        static_cast<int>(path.steps.size()), path.step_time,
        [this, steps = path.steps](int i) {
            UpdateBookLTRToPoint(steps[static_cast<std::size_t>(i)]);
        },
        [this] { ReleasePage(); });
}

}  // namespace Hotfix::UI
