#include "logic/startup/hotfix_launch.h"

#include "app/startup/launch.h"
#include "app/startup/local_launch.h"
#include "engine/core/log.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/startup/class_table.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/ui_helper.h"

namespace Hotfix {

void HotfixLaunch::Start(bool isHotfix) {
    // Linked or loaded, the module is this code and lists its classes from the same table; only
    // the way in differs.
    (void)isHotfix;
    StartWithClasses(&ModuleClasses());
}

void HotfixLaunch::StartWithClasses(const ClassList* classes) {
    pelumo::Log::error("Output Debug Version Key:" + VersionTestKey);
    if (!classes || classes->empty()) {
        pelumo::Log::error("当前dll is null");
        return;
    }
    const ClassList candidates = RemoveDuplicateClasses(*classes);
    DiscoveredManagers found = DiscoverManagers(candidates);
    m_managerList = found.managers;

    RegisterTaggedClasses(candidates, found.collectors);
    for (Manager::IManager* m : m_managerList) m->Init();

    Launch::OnUpdate = &HotfixLaunch::Update;
    Launch::OnLateUpdate = &HotfixLaunch::LateUpdate;
    Launch::OnFixedUpdate = &HotfixLaunch::FixedUpdate;
    Launch::OnApplicationQuitAction = &HotfixLaunch::OnApplicationQuit;

    for (Manager::IManager* m : m_managerList) m->Start();
    GameLauch();
}

void HotfixLaunch::GameLauch() {
    pelumo::Log::info(
        "GameLauch: opening the transition overlay; the sign-in check runs behind it");
    UI::UIHelper::ShowPanel<UI::TransitionPanel>([](UI::TransitionPanel*) {
        pelumo::Log::error("xxxx  is  SHOW");
        auto* login = Manager::ControllerManager::instance()->GetController<Manager::LoginCtrl>();
        login->CheckGateTokeActive([](bool) {
            pelumo::Log::error("登录结束");
            if (LocalLaunch* local = Launch::LocalLauncher) {
                Launch::LocalLauncher = nullptr;
                local->object().destroy();
            }
        });
    });
}

void HotfixLaunch::Update() {
    for (Manager::IManager* m : m_managerList) m->Update();
}

void HotfixLaunch::LateUpdate() {
    for (Manager::IManager* m : m_managerList) m->LateUpdate();
}

void HotfixLaunch::FixedUpdate() {
    for (Manager::IManager* m : m_managerList) m->FixedUpdate();
}

void HotfixLaunch::OnApplicationQuit() {
    pelumo::Log::info("Hotfix ApplicationQuit");
}

}  // namespace Hotfix
