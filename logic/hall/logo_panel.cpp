/*
 * Wires the title screen's two inputs, the start crystal and the hidden debug target. GetChild
 * looks the elements up and Init attaches the handlers, so the lookups have to come first.
 * Handlers hold a SelfRef instead of this, because the sign-in check or the loading of the debug
 * panel may finish after the panel is gone.
 */
#include "logic/hall/logo_panel.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/core/global_define.h"
#include "logic/media/audio_manager.h"
#include "logic/ui/debug_info_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::UI {

namespace {

constexpr const char* kConsoleName = "DevConsole";
constexpr const char* kMusic = "bgm0";

void SetObjectActive(const pelumo::Ref<pelumo::SceneObject>& o, bool on) {
    if (pelumo::SceneObject* go = o.get())
        go->set_active(on);
}

}  // namespace

LogoPanel::LogoPanel(std::string url) : UIPanel(std::move(url)) {}

LogoPanel::~LogoPanel() = default;

void LogoPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    m_startBtn = SpineView::CreateSpineFromTF(root, "shuijing");
    // A missing root or child leaves an empty reference, and Init then skips that input.
    pelumo::SceneObject* vemlo = root ? root->find("VemloBtn") : nullptr;
    m_vemloBtn =
        pelumo::Ref<pelumo::Button>(vemlo ? vemlo->get_component<pelumo::Button>() : nullptr);
    pelumo::Scene* scene = root ? root->scene() : nullptr;
    // The console is searched for in the whole scene, not under this panel's root.
    debugConsole =
        pelumo::Ref<pelumo::SceneObject>(scene ? scene->deep_find(kConsoleName) : nullptr);
}

void LogoPanel::Init() {
    UIPanel::Init();
    debugCount = 0;
    auto self = SelfRef(this);
    if (m_startBtn) {
        m_startBtn->AddTriggerEvent(pelumo::PointerEventType::Down, [self](TriggerView* v) {
            if (LogoPanel* p = self.get())
                p->OnStart(v);
        });
    }
    Manager::AudioManager::instance()->PlayBackgroundMusic(kMusic);
    if (pelumo::Button* b = m_vemloBtn.get()) {
        b->on_click.add_listener([self] {
            if (LogoPanel* p = self.get())
                p->OnDebugClick();
        });
    }
    SetObjectActive(debugConsole, false);
}

void LogoPanel::OnStart(TriggerView*) {
    if (btnlock) {
        pelumo::Log::info("按钮锁住了");
        return;
    }
    // Set before the check starts, so a callback that runs at once still finds the lock to
    // release.
    btnlock = true;
    auto self = SelfRef(this);
    auto* login = Manager::ControllerManager::instance()->GetController<Manager::LoginCtrl>();
    login->CheckGateTokeActive([self](bool entered) {
        LogoPanel* p = self.get();
        if (!p)
            return;
        // Released for either result, so a sign-in that did not hold can be tried again with
        // another tap.
        p->btnlock = false;
        if (!entered)
            return;
        Manager::UIPanelManager::instance()->DestroyPanel<LogoPanel>();
    });
}

void LogoPanel::OnDebugClick() {
    ++debugCount;
    // The count is raised before the test, so taps 1 to 10 stop here. Only Init sets it back to 0.
    if (debugCount <= kDebugTaps)
        return;
    pelumo::Log::info("加载：DebugInfoPanel");
    auto self = SelfRef(this);
    UIHelper::ShowPanel<DebugInfoPanel>([self](DebugInfoPanel* debug) {
        if (debug)
            debug->UpdateVersionInfo(std::string("ver:") + GlobalDefine::LOGIC_VERSION_KEY);
        // The console is shown even when the debug panel could not be made.
        if (LogoPanel* p = self.get())
            SetObjectActive(p->debugConsole, true);
    });
}

}  // namespace Hotfix::UI
