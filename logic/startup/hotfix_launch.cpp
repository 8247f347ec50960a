#include "logic/startup/hotfix_launch.h"

#include "app/startup/launch.h"
#include "engine/core/log.h"
#include "logic/startup/class_table.h"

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
    // The transition overlay and the sign-in check that runs behind it are not part of the
    // logic yet: the bootstrap stops here and the start screen stays.
    pelumo::Log::warn(
        "GameLauch: the transition overlay TransitionPanel is not available yet; the sign-in "
        "check does not start");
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
