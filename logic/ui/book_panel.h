// `BookPanel`: an open book of two pages whose right or left page turns over with a curl: the
// turning page is cut along a moving fold, its back face folds over the book and a shadow runs
// along the fold. A turn follows a finger (only when `interactable`) or runs by itself along a
// parabola (`FlipRightPage`, `FlipLeftPage`), and ends by stepping forward to the far corner (the
// page has turned, `currentPage` moves by two, `OnFlip`) or back to where it started.
//
// Geometry is in the local space of the panel's rectangle, origin at its centre (the template's
// pivot is centred). The turn is drawn by the "PageCurl" component on "Curl" from the pictures
// the page elements hold; "Left", "Right" and the shadows keep the pictures of the turning faces
// and are never drawn themselves, and the page lying under the turn is drawn by the curl while
// its own image is switched off. A page place without a picture, when the book has no
// background picture either, stays transparent, so whatever lies behind the book shows there.
#pragma once

#include <memory>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/pagecurl/page_curl.h"
#include "engine/pagecurl/page_curl_geometry.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

using pelumo::FlipType;

class BookPanel : public UIPanel {
public:
    static constexpr const char* kUrl = "BookTemplte";
    static constexpr const char* kCameraPath = "UI/UICamera";

    explicit BookPanel(std::string url);
    ~BookPanel() override;

    void GetChild() override;
    void Init() override;
    void Update() override;

    void InitOrigin();
    void UpdateSprites();
    void UpdatePagesByCurrentScreen();
    // What `camera` sees, the part `rect` (window pixels, from the top-left) of the screen, as a
    // new opaque texture; null with an error line when there is no screen to capture.
    std::shared_ptr<pelumo::Texture> CaptureCamera(pelumo::Camera* camera, pelumo::Rect rect);

    void FlipRightPage();
    void FlipLeftPage();
    void DragRightPageToPoint(pelumo::Vec2 point);
    void DragLeftPageToPoint(pelumo::Vec2 point);
    void UpdateBookRTLToPoint(pelumo::Vec2 point);
    void UpdateBookLTRToPoint(pelumo::Vec2 point);
    void UpdateBook();
    void OnMouseDragRightPage();
    void OnMouseDragLeftPage();
    void OnMouseRelease();
    void ReleasePage();
    void TweenForward();
    void TweenBack();
    void TweenTo(pelumo::Vec2 to, float duration, HotCallback<> onFinish);
    void Flip();
    pelumo::Vec2 transformPoint(pelumo::Vec2 screenPos);

    int TotalPageCount() const { return static_cast<int>(bookPages.size()); }
    pelumo::Vec2 EndBottomLeft() const { return ebl; }
    pelumo::Vec2 EndBottomRight() const { return ebr; }
    float Height() const;

    std::vector<std::shared_ptr<pelumo::Sprite>> bookPages;
    int currentPage = 0;
    std::shared_ptr<pelumo::Sprite> background;
    bool interactable = false;
    bool enableShadowEffect = true;
    HotCallback<> OnFlip;
    float PageFlipTime = 1.0f;
    int AnimationFramesCount = 40;
    // Kept for content that sets them; they change nothing.
    float TimeBetweenPages = 1.0f;
    float DelayBeforeStarting = 0.0f;
    bool AutoStartFlip = true;
    bool isFlipping = false;

    pelumo::Vec2 sb, st, ebr, ebl, c, f;
    float radius1 = 0, radius2 = 0;
    bool pageDragging = false;
    FlipType mode = FlipType::RightToLeft;

    pelumo::Image* Left() const { return m_left.get(); }
    pelumo::Image* Right() const { return m_right.get(); }
    pelumo::Image* LeftNext() const { return m_leftNext.get(); }
    pelumo::Image* RightNext() const { return m_rightNext.get(); }
    pelumo::SceneObject* NextPageClip() const { return m_nextPageClip.get(); }
    pelumo::SceneObject* ClippingPlane() const { return m_clippingPlane.get(); }
    pelumo::SceneObject* Shadow() const { return m_shadow.get(); }
    pelumo::SceneObject* ShadowLTR() const { return m_shadowLTR.get(); }
    pelumo::PageCurl* curl() const { return m_curl.get(); }
    // The stepped motion running now (automatic path or release), if any.
    bool stepping() const { return m_steps.active(); }

private:
    pelumo::BookFrame frame() const;
    void Layout(pelumo::Vec2 point);
    // Runs `step` `count` times, one every `interval` seconds (the first one interval in), then
    // `done`.
    void RunSteps(int count, float interval, std::function<void(int)> step, HotCallback<> done);
    void EndTurn(bool turned);
    static void ShowPicture(pelumo::Image* image, const std::shared_ptr<pelumo::Sprite>& sprite);
    std::shared_ptr<pelumo::Sprite> PageOr(int index) const;

    pelumo::Ref<pelumo::Image> m_left, m_right, m_leftNext, m_rightNext, m_background;
    pelumo::Ref<pelumo::SceneObject> m_nextPageClip, m_clippingPlane, m_shadow, m_shadowLTR;
    pelumo::Ref<pelumo::PageCurl> m_curl;
    pelumo::Ref<pelumo::Canvas> canvas;
    pelumo::Sequence m_steps;
};

}  // namespace Hotfix::UI
