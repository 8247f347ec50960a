#include "logic/startup/scene_load.h"

#include <algorithm>
#include <optional>

#include "engine/assets/scene_loads.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "logic/core/global_define.h"
#include "logic/core/ienumerator_tool.h"
#include "logic/ui/loading_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"

namespace Hotfix {

namespace {

std::shared_ptr<pelumo::SceneLoadOperation> BeginSceneLoad(const std::string& address,
                                                           std::string& why) {
    pelumo::Services& services = pelumo::Services::get();
    pelumo::Scene* scene = services.scene ? services.scene : pelumo::Scene::current();
    if (!scene || !services.assets) {
        why = "no scene or asset system runs";
        return nullptr;
    }
    return pelumo::load_scene_async(*services.assets, *scene, address);
}

}  // namespace

SceneLoad::SceneLoad(std::string sceneName) : m_sceneName(std::move(sceneName)) {}

SceneLoad::~SceneLoad() {
    for (auto& handle : m_routines) handle.stop();
}

void SceneLoad::Prepare() {
    if (m_prepared)
        return;
    m_prepared = true;
    RegisterAllLoadTask();
    m_totalSceneLoadProgress = 1;
    m_totalProgress = static_cast<int>(m_loadTaskList.size()) + 1;
}

void SceneLoad::Start() {
    if (m_isLoading) {
        pelumo::Log::warn("[SceneLoad] scene(" + m_sceneName +
                          ") is loading already; this start is ignored");
        return;
    }
    m_isLoading = true;
    m_isLoadFinish = false;
    m_loadingPanel.reset();
    const std::optional<std::string> url =
        Manager::UIPanelManager::instance()->GetUrl<UI::LoadingPanel>();
    if (!url) {
        Abandon("the loading panel is not registered");
        return;
    }
    m_waitingForPanel = true;
    Tool::AliveRef<SceneLoad> self = m_alive.Ref(this);
    UI::UIHelper::ShowPanel<UI::LoadingPanel>([self](UI::LoadingPanel* panel) {
        SceneLoad* loader = self.get();
        if (!loader || !loader->m_waitingForPanel)
            return;
        loader->m_waitingForPanel = false;
        loader->OnLoadingPanelLoaded(panel);
    });
    // A loading panel whose template does not load never calls back: the load must not stay
    // started for good, or every later start would be ignored.
    if (m_waitingForPanel) {
        m_loadingPanelUrl = *url;
        StartRoutine(WatchLoadingPanel());
    }
}

pelumo::Routine SceneLoad::WatchLoadingPanel() {
    // The wait captures nothing that needs destroying: temporaries of a co_await expression
    // are best kept trivial.
    co_await pelumo::WaitUntil{
        [this] { return !m_waitingForPanel || WillNotOpen(m_loadingPanelUrl); }};
    if (m_waitingForPanel) {
        m_waitingForPanel = false;
        Abandon("the loading panel did not load");
    }
}

void SceneLoad::OnLoadingPanelLoaded(UI::LoadingPanel* panel) {
    if (!panel) {
        Abandon("the loading panel did not load");
        return;
    }
    m_loadingPanel = std::dynamic_pointer_cast<UI::LoadingPanel>(panel->shared_from_this());
    StartRoutine(LoadScene());
}

void SceneLoad::RegisterLoadTask(LoadTaskDelegate task) {
    LoadTask entry;
    entry.m_loadTask = std::move(task);
    Tool::AliveRef<SceneLoad> self = m_alive.Ref(this);
    entry.m_progressAction = [self] {
        if (SceneLoad* loader = self.get())
            loader->UpdateLoadTaskProgress();
    };
    m_loadTaskList.push_back(std::move(entry));
}

void SceneLoad::UpdateLoadTaskProgress() {
    float sum = 0.0f;
    for (const auto& task : m_loadTaskList) sum += task.progress;
    UpdateProgress(static_cast<float>(m_totalSceneLoadProgress) + sum);
}

void SceneLoad::OnPreLoadScene() {
    Manager::UIPanelManager::instance()->UnLoadPanelOnLoadScene();
    Manager::UIViewManager::instance()->DestroyViewOnLoadScene();
}

void SceneLoad::UpdateProgress(float progress) {
    const float shown = std::clamp(progress / static_cast<float>(m_totalProgress), 0.0f, 1.0f);
    if (auto panel = m_loadingPanel.lock())
        panel->SetProgress(shown);
    // Finishing begins once: later reports (a task reporting 1 again) do not start it twice.
    if (progress >= static_cast<float>(m_totalProgress) && m_isLoading && !m_isLoadFinish) {
        m_isLoadFinish = true;
        StartRoutine(LoadFinish());
    }
}

void SceneLoad::StartLoadTask() {
    // Every task starts from nothing before any of them runs, so a task that reports at once
    // is not added to what another reported in the last load.
    for (auto& task : m_loadTaskList) task.progress = 0.0f;
    for (std::size_t i = 0; i < m_loadTaskList.size(); ++i) {
        Tool::AliveRef<SceneLoad> self = m_alive.Ref(this);
        HotCallback<float> report = [self, i](float p) {
            SceneLoad* loader = self.get();
            if (!loader || i >= loader->m_loadTaskList.size())
                return;
            LoadTask& task = loader->m_loadTaskList[i];
            task.progress = std::clamp(p, 0.0f, 1.0f);
            if (task.m_progressAction)
                task.m_progressAction();
        };
        if (m_loadTaskList[i].m_loadTask)
            m_loadTaskList[i].m_loadTask(std::move(report));
    }
}

void SceneLoad::StartRoutine(pelumo::Routine routine) {
    Tool::IEnumeratorTool* host = Tool::IEnumeratorTool::instance();
    if (!host) {
        pelumo::Log::error("[SceneLoad] no routine host (IEnumeratorTool) in the scene");
        return;
    }
    std::erase_if(m_routines, [](const pelumo::RoutineHandle& h) { return !h.running(); });
    m_routines.push_back(host->StartCoroutine(std::move(routine)));
}

const pelumo::WaitSeconds& SceneLoad::HalfSecond() {
    if (Tool::IEnumeratorTool* host = Tool::IEnumeratorTool::instance())
        return host->waitForHalfSecond();
    return pelumo::waits::half_second;
}

const pelumo::WaitSeconds& SceneLoad::OneSecond() {
    if (Tool::IEnumeratorTool* host = Tool::IEnumeratorTool::instance())
        return host->waitForOneSecond();
    return pelumo::waits::one_second;
}

pelumo::Routine SceneLoad::LoadScene() {
    const std::string address = std::string(GlobalDefine::SCENE_PATH) + m_sceneName;
    pelumo::Log::info(kLoadingLine + m_sceneName);
    std::string why;
    // The new scene's template is fetched before anything of the current scene goes, so a scene
    // that cannot be had leaves the child where they were.
    std::shared_ptr<pelumo::SceneLoadOperation> target = BeginSceneLoad(address, why);
    if (!target) {
        Abandon(why);
        co_return;
    }
    target->set_allow_scene_activation(false);
    while (!target->is_done() && target->progress() < 0.9f) {
        UpdateProgress(target->progress());
        co_await pelumo::NextFrame{};
    }
    if (target->failed()) {
        Abandon(target->error());
        co_return;
    }

    std::shared_ptr<pelumo::SceneLoadOperation> clear =
        BeginSceneLoad(std::string(GlobalDefine::SCENE_PATH) + GlobalDefine::CLEAR_SCENE_NAME, why);
    if (!clear) {
        target->cancel();
        Abandon(why);
        co_return;
    }
    while (!clear->is_done()) co_await pelumo::NextFrame{};
    if (clear->failed()) {
        target->cancel();
        Abandon(clear->error());
        co_return;
    }
    OnPreLoadScene();
    // Objects are freed when their last owner lets go: there is nothing to collect here.

    UpdateProgress(static_cast<float>(m_totalSceneLoadProgress));
    target->set_allow_scene_activation(true);
    StartLoadTask();
    while (!target->is_done()) co_await pelumo::NextFrame{};
    if (target->failed() && !m_isLoadFinish) {
        // Its copy did not build: the empty scene stays.
        Abandon(target->error());
    }
}

pelumo::Routine SceneLoad::LoadFinish() {
    pelumo::Log::info("Loads scene '" + m_sceneName + "' completed.");
    m_firstPanelOpening = false;
    m_firstPanelUrl.clear();
    OnLoadFinish();
    // The loading panel covers the new scene until its first panel is there to be seen.
    co_await pelumo::WaitUntil{[this] { return FirstPanelSettled(); }};
    co_await HalfSecond();
    EndLoad();
}

bool SceneLoad::FirstPanelSettled() const {
    return !m_firstPanelOpening || WillNotOpen(m_firstPanelUrl);
}

bool SceneLoad::WillNotOpen(const std::string& url) {
    const UI::UIPanel* panel = Manager::UIPanelManager::instance()->FindPanel(url);
    // Gone from the table, or its template failed.
    return !panel || (!panel->isLoading() && !panel->isLoaded());
}

void SceneLoad::Abandon(const std::string& why) {
    pelumo::Log::error("[SceneLoad] scene(" + m_sceneName + ") not loaded: " + why);
    EndLoad();
}

void SceneLoad::EndLoad() {
    if (auto panel = m_loadingPanel.lock())
        panel->Hide();
    m_loadingPanel.reset();
    m_isLoading = false;
}

}  // namespace Hotfix
