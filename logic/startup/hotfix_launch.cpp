/*
 * Boots the logic and passes the program's frame calls on to the managers. The steps share their
 * state through the current LogicContext: StartWithClasses fills its managerList, and the static
 * hooks, which have no object of their own, read that list again at each call.
 */
#include "logic/startup/hotfix_launch.h"

#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "logic/account/android_msg.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/core/ienumerator_tool.h"
#include "logic/core/logic_context.h"
#include "logic/startup/class_table.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/ui_helper.h"

namespace Hotfix {

std::unique_ptr<pelumo::LogicInstance> HotfixLaunch::Start(bool isHotfix) {
    // Linked or loaded, the module is this code and lists its classes from the same table; only
    // the way in differs.
    (void)isHotfix;
    // The context must exist before the bootstrap, because StartWithClasses takes none as an
    // argument and asks LogicContext::Require for it.
    auto context = std::make_unique<LogicContext>();
    StartWithClasses(&ModuleClasses());
    return context;
}

const std::vector<Manager::IManager*>& HotfixLaunch::Managers() {
    return LogicContext::Require("HotfixLaunch").managerList;
}

void HotfixLaunch::StartWithClasses(const ClassList* classes) {
    pelumo::Log::error("Output Debug Version Key:" + VersionTestKey);
    // Without classes nothing is set up: no managers, no hooks and no overlay. Start still returns
    // its context.
    if (!classes || classes->empty()) {
        pelumo::Log::error("当前dll is null");
        return;
    }
    LogicContext& context = LogicContext::Require("HotfixLaunch");
    const ClassList candidates = RemoveDuplicateClasses(*classes);
    DiscoveredManagers found = DiscoverManagers(candidates);
    context.managerList = found.managers;

    // Tags are registered before the first Init, so an Init can already rely on them; the routine
    // host is looked for before it as well.
    RegisterTaggedClasses(candidates, found.collectors);
    EnsureRoutineHost();
    for (Manager::IManager* m : context.managerList) m->Init();

    if (pelumo::LogicHost* host = pelumo::Services::get().host) {
        pelumo::LogicHooks hooks;
        hooks.update = &HotfixLaunch::Update;
        hooks.late_update = &HotfixLaunch::LateUpdate;
        hooks.fixed_update = &HotfixLaunch::FixedUpdate;
        hooks.quit = &HotfixLaunch::OnApplicationQuit;
        hooks.host_json_message = &AndroidMsg::Receive;
        host->set_hooks(std::move(hooks));
    } else {
        pelumo::Log::warn("HotfixLaunch: no program hosts the logic; nothing ticks the managers");
    }

    // A second pass over the list, so that every Init has run before the first Start.
    for (Manager::IManager* m : context.managerList) m->Start();
    GameLauch();
}

void HotfixLaunch::EnsureRoutineHost() {
    // Scene loaders and chapters run their routines on it; the first scene normally holds it.
    Tool::IEnumeratorTool::Register();
    // A host that is already there is kept, so a repeated call adds no second one.
    if (Tool::IEnumeratorTool::instance())
        return;
    pelumo::Scene* scene = pelumo::Services::get().scene;
    if (!scene)
        scene = pelumo::Scene::current();
    if (!scene) {
        pelumo::Log::error("IEnumeratorTool: no scene to hold it");
        return;
    }
    pelumo::SceneObject* host = scene->create_object(std::string(Tool::IEnumeratorTool::kTypeName));
    host->add_component<Tool::IEnumeratorTool>();
}

void HotfixLaunch::GameLauch() {
    pelumo::Log::info(
        "GameLauch: opening the transition overlay; the sign-in check runs behind it");
    // The sign-in check starts from the overlay's callback, and the start screen goes only when
    // the check has answered. The answer itself is ignored: true and false both remove it.
    UI::UIHelper::ShowPanel<UI::TransitionPanel>([](UI::TransitionPanel*) {
        pelumo::Log::error("xxxx  is  SHOW");
        auto* login = Manager::ControllerManager::instance()->GetController<Manager::LoginCtrl>();
        login->CheckGateTokeActive([](bool) {
            pelumo::Log::error("登录结束");
            if (pelumo::LogicHost* host = pelumo::Services::get().host)
                host->remove_start_screen();
        });
    });
}

void HotfixLaunch::Update() {
    // With no current context there is nothing to tick. A manager must not add to or remove from
    // managerList in its Update, since that can invalidate the loop's iterators.
    if (LogicContext* context = LogicContext::current())
        for (Manager::IManager* m : context->managerList) m->Update();
}

void HotfixLaunch::LateUpdate() {
    if (LogicContext* context = LogicContext::current())
        for (Manager::IManager* m : context->managerList) m->LateUpdate();
}

void HotfixLaunch::FixedUpdate() {
    if (LogicContext* context = LogicContext::current())
        for (Manager::IManager* m : context->managerList) m->FixedUpdate();
}

void HotfixLaunch::OnApplicationQuit() {
    pelumo::Log::info("Hotfix ApplicationQuit");
}

}  // namespace Hotfix
