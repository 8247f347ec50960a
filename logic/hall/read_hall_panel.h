// `ReadHallPanel` ("ReadHall", default layer): the reading hall's screen. One root ("HallRoot")
// holds two stacked views and slides between them in 2 s under the global UI lock: the top view
// with the nine class-type buttons, and the list view with the class list of the selected type
// and a pop-up navigation list of the same classes. A duck and a dragonfly cross the screen
// without end. The panel keeps no records of its own: it shows the models the hall controller
// hands it and reports taps through its callbacks and event 101.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "logic/hall/custom_base_scroll_view.h"
#include "logic/hall/hall_class_item_view.h"
#include "logic/hall/litte_class_item_view.h"
#include "logic/media/spine_view.h"
#include "logic/ui/ui_panel.h"

namespace pelumo {
class TweenManager;
}

namespace Hotfix::UI {

class ReadHallPanel : public UIPanel {
public:
    using ModelList = std::vector<std::shared_ptr<HallClassItemModel>>;

    static constexpr float kListViewY = 832.0f;
    static constexpr double kSlideSeconds = 2.0;

    explicit ReadHallPanel(std::string url);
    ~ReadHallPanel() override;

    void GetChild() override;
    void Init() override;
    void Destroy() override;

    // Fills both lists and centres the main list on `targetIndex`.
    void ResetScrollItemModel(const ModelList& list, int targetIndex);
    void RefreshScollItems(const ModelList& list);
    void RefreshData();
    // 1: the list view (slid when `bAni`, else at once); 0: the top view.
    void SetStatusFlag(int flag, bool bAni);
    void OnSelectPosByNav(int index);
    void SetTargetToClassIndex(int index) { OnSelectPosByNav(index); }

    void OnUpdateClassItem(pelumo::SceneObject* root, const CustomBaseScrollView::Model& model);
    void OnLittleUpdateClassItem(pelumo::SceneObject* root,
                                 const CustomBaseScrollView::Model& model);
    void OnClickClassBtn(int key);
    void ClickNavBtn();
    void ClickReturnBtn();
    void ClickSettingBtn();
    void ClickService();
    void DoMoveHall(bool upordown);
    void AutoSpineAni();

    std::map<int, pelumo::Ref<pelumo::Button>> classBtnDic;
    pelumo::Ref<pelumo::SceneObject> hallRoot;
    std::shared_ptr<CustomBaseScrollView> titlescroll;
    std::shared_ptr<CustomBaseScrollView> littleTitleScroll;
    pelumo::Ref<pelumo::Button> navBtn;
    pelumo::Ref<pelumo::Button> ReturnBtn;
    pelumo::Ref<pelumo::Button> SettingBtn;
    pelumo::Ref<pelumo::Button> ServiceBtn;
    pelumo::Ref<pelumo::SceneObject> navTf;
    HotCallback<int> OnClickClass;
    HotCallback<> OnReturn;
    HotCallback<> OnSetting;
    HotCallback<> OnService;
    HotCallback<> OnClose;
    int returnFlag = 0;
    std::unique_ptr<SpineView> duck;
    std::unique_ptr<SpineView> dragonfly;
    std::vector<pelumo::Sequence> aniseqs;
    std::map<pelumo::SceneObject*, std::unique_ptr<HallClassItemView>> cachedics;
    std::map<pelumo::SceneObject*, std::unique_ptr<LitteClassItemView>> littlecachedics;

    // Whether a slide between the views is running.
    bool IsSliding() const { return m_slide.active(); }

private:
    pelumo::TweenManager* Tweens();
    void Listen(const pelumo::Ref<pelumo::Button>& button, std::function<void()> handler);
    void StopSlide();

    std::unique_ptr<pelumo::TweenManager> m_ownTweens;
    pelumo::Tween m_slide;
    std::vector<ClickListener> m_clicks;
};

}  // namespace Hotfix::UI
