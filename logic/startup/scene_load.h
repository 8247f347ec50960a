// `SceneLoad`: the base of the scene loaders. A loader replaces the current scene with its own
// scene behind the loading panel: the scene's template is fetched first (the bar follows it up to
// one unit), then the empty scene "Scenes/ClearScene" replaces the current one, the panels and
// views not kept across scenes go, the new scene is let in, and the extra load tasks registered by
// the concrete loader run (one more unit each). When every unit is done the loader finishes: its
// OnLoadFinish opens the new scene's first panel (OpenFirstPanel) and, half a second after it
// has opened, the loading panel hides. Each loader is made once, by the scene-load manager, and
// reused for every load.
//
// A second Start while a load runs is ignored with a warning. A scene that cannot be fetched, or
// an empty scene that cannot be, hides the loading panel, logs why and leaves the current scene
// as it was; a loading panel that does not load ends the load the same way.
//
//   class GameSceneLoad : public SceneLoad {
//       void RegisterAllLoadTask() override { RegisterLoadTask([](auto report) { ... }); }
//       void OnLoadFinish() override { SceneLoad::OnLoadFinish(); OpenFirstPanel<GamePanel>(); }
//   };
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "logic/core/alive_guard.h"
#include "logic/core/hot_callback.h"
#include "logic/core/type_info.h"
#include "logic/ui/ui_helper.h"

namespace pelumo {
class SceneLoadOperation;
}

namespace Hotfix::UI {
class LoadingPanel;
}

namespace Hotfix {

class SceneLoad : public Manager::HotObject {
public:
    // The work of one task: it is given a progress callback and reports 0..1 through it.
    using LoadTaskDelegate = HotCallback<HotCallback<float>>;

    struct LoadTask {
        float progress = 0.0f;
        LoadTaskDelegate m_loadTask;
        HotCallback<> m_progressAction;
    };

    explicit SceneLoad(std::string sceneName);
    ~SceneLoad() override;
    SceneLoad(const SceneLoad&) = delete;
    SceneLoad& operator=(const SceneLoad&) = delete;

    // Lets the concrete loader register its tasks and fixes the progress units; the scene-load
    // manager calls it once, right after making the loader.
    void Prepare();

    virtual void Start();
    virtual void OnLoadingPanelLoaded(UI::LoadingPanel* panel);
    virtual void RegisterAllLoadTask() {}
    virtual void RegisterLoadTask(LoadTaskDelegate task);
    virtual void UpdateLoadTaskProgress();
    virtual void OnPreLoadScene();
    virtual void UpdateProgress(float progress);
    virtual void OnLoadFinish() {}
    virtual void StartLoadTask();

    const std::string& sceneName() const { return m_sceneName; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadFinish() const { return m_isLoadFinish; }
    int totalProgress() const { return m_totalProgress; }
    const std::vector<LoadTask>& loadTasks() const { return m_loadTaskList; }

    static constexpr const char* kLoadingLine = "start load scene: ";

protected:
    // A ref to this loader (as its own class) that reads null once it is gone.
    template <class L>
    Tool::AliveRef<L> SelfRef(L* self) const {
        return m_alive.Ref(self);
    }
    // Opens the new scene's first panel (from OnLoadFinish): the loading panel hides half a
    // second after it has opened, or after its template has failed to load.
    template <class T>
    void OpenFirstPanel() {
        m_firstPanelUrl = Manager::UIPanelManager::instance()->GetUrl<T>().value_or("");
        if (m_firstPanelUrl.empty())
            return;
        m_firstPanelOpening = true;
        auto self = SelfRef(this);
        UI::UIHelper::ShowPanel<T>([self](T*) {
            if (SceneLoad* loader = self.get())
                loader->m_firstPanelOpening = false;
        });
    }
    // Runs `routine` on the scene's routine host; the loader stops it if it goes first.
    void StartRoutine(pelumo::Routine routine);
    // What the concrete loaders' own routines wait with (the routine host's shared waits).
    static const pelumo::WaitSeconds& HalfSecond();
    static const pelumo::WaitSeconds& OneSecond();

    std::string m_sceneName;
    // The panel showing this load's progress; empty between loads.
    std::weak_ptr<UI::LoadingPanel> m_loadingPanel;
    std::vector<LoadTask> m_loadTaskList;
    int m_totalSceneLoadProgress = 1;
    int m_totalProgress = 1;
    bool m_isLoadFinish = false;

private:
    pelumo::Routine LoadScene();
    pelumo::Routine LoadFinish();
    pelumo::Routine WatchLoadingPanel();
    // A load that cannot go on: the loading panel hides and the loader is free again.
    void Abandon(const std::string& why);
    void EndLoad();
    // Whether the first panel has opened, or will not.
    bool FirstPanelSettled() const;
    // Whether the panel under `url` is out of the table or its template failed to load.
    static bool WillNotOpen(const std::string& url);

    bool m_prepared = false;
    bool m_isLoading = false;
    bool m_waitingForPanel = false;
    std::string m_loadingPanelUrl;
    bool m_firstPanelOpening = false;
    std::string m_firstPanelUrl;
    std::vector<pelumo::RoutineHandle> m_routines;
    Tool::AliveGuard m_alive;
};

}  // namespace Hotfix
