/*
 * Shows the hall as two positions of one root: the class type buttons, and the lists reached by
 * sliding that root. returnFlag records the position (0 buttons, 1 lists) and decides what the
 * return button does. GetChild finds the elements and Init wires them, while the controller sets
 * the On... callbacks and supplies the models. Both lists share the same model objects, so a mark
 * set from the navigation list shows in the main list once that is rebound. Slides hold the global
 * UI lock, which has to be given back however they end.
 */
#include "logic/hall/read_hall_panel.h"

#include <string>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/tween/tween_manager.h"
#include "logic/core/global_define.h"

namespace Hotfix::UI {

namespace {

constexpr const char* kHallRoot = "HallRoot";
constexpr const char* kClassBtn = "HallRoot/Top/classbtn";
constexpr const char* kNavBg = "HallRoot/Bottom/Nav/NavBg";
constexpr const char* kNavBtn = "HallRoot/Bottom/Nav/NavBtn";
constexpr const char* kMainList = "HallRoot/Bottom/ListView";
constexpr const char* kNavList = "HallRoot/Bottom/Nav/NavBg/NavBg02/ListView";
constexpr const char* kSpines = "HallRoot/Bottom/Spines";
constexpr int kClassTypes = 9;

// How long one figure takes to cross the hall, and the wait before it sets off.
struct Crossing {
    double seconds;
    double delay;
};
constexpr Crossing kDuck{50.0, 3.0};
constexpr Crossing kDragonfly{24.0, 8.0};
// A crossing runs from x 800 to -800, so 1600 units: the duck covers 32 a second in its 50
// seconds, the dragonfly about 67 in its 24.
constexpr float kCrossFrom = 800.0f;

template <class T>
T* Get(const pelumo::Ref<T>& r) {
    return r.get();
}

}  // namespace

ReadHallPanel::ReadHallPanel(std::string url) : UIPanel(std::move(url)) {}

ReadHallPanel::~ReadHallPanel() {
    // The click handlers capture this, so they are taken off the buttons before the panel's memory
    // goes.
    for (auto& c : m_clicks) c.Remove();
    for (auto* list : {titlescroll.get(), littleTitleScroll.get()}) {
        if (list)
            list->OnUpdateItem = nullptr;  // the list objects may outlive the panel
    }
    StopSlide();
}

void ReadHallPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    hallRoot = ObjectAt(root, kHallRoot);
    // The paths end in classbtn1 to classbtn9, and the number is also the class type handed to
    // OnClickClass. A missing button leaves an empty reference, which Listen skips.
    for (int key = 1; key <= kClassTypes; ++key)
        classBtnDic[key] = ComponentAt<pelumo::Button>(root, kClassBtn + std::to_string(key));
    ReturnBtn = ComponentAt<pelumo::Button>(root, "Return");
    SettingBtn = ComponentAt<pelumo::Button>(root, "SysBtns/Setting");
    ServiceBtn = ComponentAt<pelumo::Button>(root, "SysBtns/Service");
    navTf = ObjectAt(root, kNavBg);
    navBtn = ComponentAt<pelumo::Button>(root, kNavBtn);
    titlescroll = CustomBaseScrollView::AttachTo(root ? root->find(kMainList) : nullptr);
    littleTitleScroll = CustomBaseScrollView::AttachTo(root ? root->find(kNavList) : nullptr);
    pelumo::SceneObject* spines = root ? root->find(kSpines) : nullptr;
    duck = SpineView::CreateSpineFromTF(spines, "duck");
    dragonfly = SpineView::CreateSpineFromTF(spines, "dragonfly");
}

void ReadHallPanel::Listen(const pelumo::Ref<pelumo::Button>& button,
                           std::function<void()> handler) {
    if (pelumo::Button* b = button.get())
        m_clicks.push_back({button, b->on_click.add_listener(std::move(handler))});
}

void ReadHallPanel::Init() {
    UIPanel::Init();
    for (const auto& [key, button] : classBtnDic) {
        const int type = key;
        Listen(button, [this, type] { OnClickClassBtn(type); });
    }
    Listen(ReturnBtn, [this] { ClickReturnBtn(); });
    Listen(SettingBtn, [this] { ClickSettingBtn(); });
    Listen(ServiceBtn, [this] { ClickService(); });
    Listen(navBtn, [this] { ClickNavBtn(); });
    if (pelumo::SceneObject* nav = navTf.get())
        nav->set_active(false);
    AutoSpineAni();
}

// Prefers the shared tween manager and makes a private one only when there is none. The private
// one is kept as a member, so later calls reuse it and its tweens have an owner. Without a frame
// loop the result is null, and callers then skip their animation.
pelumo::TweenManager* ReadHallPanel::Tweens() {
    if (pelumo::TweenManager* shared = pelumo::TweenManager::current())
        return shared;
    if (!m_ownTweens) {
        pelumo::FrameLoop* loop = pelumo::Services::get().loop;
        if (!loop)
            loop = pelumo::FrameLoop::current();
        if (!loop) {
            pelumo::Log::error("ReadHall: no frame loop to run its tweens on");
            return nullptr;
        }
        m_ownTweens = std::make_unique<pelumo::TweenManager>(*loop);
    }
    return m_ownTweens.get();
}

void ReadHallPanel::AutoSpineAni() {
    pelumo::TweenManager* tweens = Tweens();
    if (!tweens)
        return;
    const std::pair<SpineView*, Crossing> crossings[] = {{duck.get(), kDuck},
                                                         {dragonfly.get(), kDragonfly}};
    for (const auto& [view, crossing] : crossings) {
        pelumo::SceneObject* o = view ? view->transform() : nullptr;
        if (!o)
            continue;
        // Only x is replaced; the height set in the layout is kept.
        pelumo::Vec2 pos = o->rect().anchored_position();
        pos.x = kCrossFrom;
        o->rect().set_anchored_position(pos);
        pelumo::Sequence s = tweens->sequence();
        s.append(tweens->local_x(*o, -kCrossFrom, crossing.seconds));
        s.set_delay(crossing.delay).set_loops(-1);
        // Kept so that Destroy can stop the crossings.
        aniseqs.push_back(s);
    }
}

// Slides the root to the lists (true) or back to the buttons (false). With no root or tween
// manager it returns before taking the lock, since nothing would release it. The return button is
// hidden during the slide, so it cannot be tapped halfway.
void ReadHallPanel::DoMoveHall(bool upordown) {
    pelumo::SceneObject* root = hallRoot.get();
    pelumo::TweenManager* tweens = Tweens();
    if (!root || !tweens)
        return;
    if (pelumo::Button* r = ReturnBtn.get())
        r->object().set_active(false);
    GlobalDefine::GlobalUILock();
    StopSlide();
    auto self = SelfRef(this);
    m_slide = tweens->anchor_y(*root, upordown ? kListViewY : 0.0f, kSlideSeconds);
    m_slide.on_complete([self] {
        if (ReadHallPanel* p = self.get()) {
            if (pelumo::Button* r = Get(p->ReturnBtn))
                r->object().set_active(true);
        }
        // Outside the test for the panel, because the lock is global and has to be released even
        // when the panel has gone.
        GlobalDefine::GlobalUIUnLock();
    });
}

void ReadHallPanel::StopSlide() {
    if (!m_slide.active())
        return;
    // A slide cut short (the panel went) must not leave the lock behind.
    m_slide.kill();
    GlobalDefine::GlobalUIUnLock();
}

// Sets the position from outside, with or without the slide. Asking for 1 moves the root only when
// the flag was 0, so repeating the call does not start another slide. Values other than 0 and 1
// are ignored.
void ReadHallPanel::SetStatusFlag(int flag, bool bAni) {
    const int before = returnFlag;
    if (flag == 1) {
        returnFlag = 1;
        if (before != 0)
            return;
        if (bAni) {
            DoMoveHall(true);
        } else if (pelumo::SceneObject* root = hallRoot.get()) {
            root->rect().set_anchored_position({0.0f, kListViewY});
        }
    } else if (flag == 0) {
        returnFlag = 0;
        if (before == 1 && bAni)
            DoMoveHall(false);
    }
}

void ReadHallPanel::OnClickClassBtn(int key) {
    // Tested before the count goes up: a second tap during the slide would make returnFlag 2, a
    // value for which ClickReturnBtn does nothing.
    if (GlobalDefine::CheckGlobalUILock()) {
        pelumo::Log::info("全局UI锁");
        return;
    }
    ++returnFlag;
    DoMoveHall(true);
    if (OnClickClass)
        OnClickClass(key);
}

// Leaving takes two steps: from the lists (1) the first tap slides back to the buttons, and from
// the buttons (0) the next one closes the hall.
void ReadHallPanel::ClickReturnBtn() {
    if (returnFlag == 1) {
        returnFlag = 0;
        DoMoveHall(false);
    } else if (returnFlag <= 0) {
        pelumo::Log::info("退出阅读大厅");
        returnFlag = 0;
        if (OnClose)
            OnClose();
    }
}

void ReadHallPanel::ClickSettingBtn() {
    if (OnSetting)
        OnSetting();
}

void ReadHallPanel::ClickService() {
    if (OnService)
        OnService();
}

void ReadHallPanel::ClickNavBtn() {
    if (pelumo::SceneObject* nav = navTf.get())
        nav->set_active(!nav->active_self());
}

void ReadHallPanel::ResetScrollItemModel(const ModelList& list, int targetIndex) {
    // Copied into a vector of base pointers that the steps below capture by value, since they may
    // run after the caller's list is gone.
    const std::vector<CustomBaseScrollView::Model> models(list.begin(), list.end());
    if (titlescroll) {
        // Set before the models, because rebuilding the list binds items and each bind goes
        // through this callback.
        titlescroll->OnUpdateItem = [this](pelumo::SceneObject* root,
                                           const CustomBaseScrollView::Model& m) {
            OnUpdateClassItem(root, m);
        };
        // The waiting step holds the list weakly, so it does not keep alive a list that goes
        // before it initialises.
        std::weak_ptr<CustomBaseScrollView> list = titlescroll;
        titlescroll->WhenInitialized([list, models, targetIndex] {
            if (auto l = list.lock()) {
                l->ResetItemModel(models);
                // Puts the middle of the target item at the middle of the viewport.
                l->ScrollTo(targetIndex, 0.5f, 0.5f);
            }
        });
    }
    if (littleTitleScroll) {
        littleTitleScroll->OnUpdateItem = [this](pelumo::SceneObject* root,
                                                 const CustomBaseScrollView::Model& m) {
            OnLittleUpdateClassItem(root, m);
        };
        std::weak_ptr<CustomBaseScrollView> list = littleTitleScroll;
        littleTitleScroll->WhenInitialized([list, models] {
            if (auto l = list.lock())
                l->ResetItemModel(models);
        });
    }
}

void ReadHallPanel::RefreshScollItems(const ModelList& list) {
    if (titlescroll)
        titlescroll->ResetItemModel({list.begin(), list.end()});
}

void ReadHallPanel::RefreshData() {
    // Only the main list is rebound; the navigation items show no download or study status.
    if (titlescroll)
        titlescroll->Refresh();
}

void ReadHallPanel::OnUpdateClassItem(pelumo::SceneObject* root,
                                      const CustomBaseScrollView::Model& model) {
    // One view is kept per item object, not per class. A reused object finds its view again, so
    // elements are looked up and listeners added only once for it.
    auto& view = cachedics[root];
    if (!view) {
        view = std::make_unique<HallClassItemView>();
        view->CollectViews(root);
    }
    view->UpdateByItemIndex(model);
}

void ReadHallPanel::OnLittleUpdateClassItem(pelumo::SceneObject* root,
                                            const CustomBaseScrollView::Model& model) {
    auto& view = littlecachedics[root];
    if (!view) {
        view = std::make_unique<LitteClassItemView>();
        view->CollectViews(root);
        view->OnClickIndex = [this](int index) { OnSelectPosByNav(index); };
    }
    view->UpdateByData(model);
}

void ReadHallPanel::OnSelectPosByNav(int index) {
    // Rejects what the tapped number text can yield outside the list, such as -1 from "0", or 0
    // when the list is empty.
    if (!titlescroll || index < 0 || index >= titlescroll->ItemCount()) {
        pelumo::Log::error("错误的SelectPosByNav" + std::to_string(index));
        return;
    }
    // The loop visits every model so that the previous mark is cleared too. The mark lives in the
    // model and not in the item object, so it survives scrolling.
    for (std::size_t i = 0; i < titlescroll->Data.size(); ++i) {
        if (auto m = std::dynamic_pointer_cast<HallClassItemModel>(titlescroll->Data[i]))
            m->bselect = static_cast<int>(i) == index;
    }
    titlescroll->ScrollTo(index, 0.5f, 0.0f);
    titlescroll->Refresh();
}

void ReadHallPanel::Destroy() {
    // The cached views outlast this call, so they are told to stop listening for progress here and
    // not left to their destructors.
    for (auto& [root, view] : cachedics) view->Clear();
    for (auto& s : aniseqs) s.kill();
    aniseqs.clear();
    // Gives the global lock back if the panel closes in the middle of a slide.
    StopSlide();
    OnClickClass = nullptr;
    OnReturn = nullptr;
    UIPanel::Destroy();
}

}  // namespace Hotfix::UI
