// `ChapterController`: the base of every chapter kind's controller. It loads a chapter's assets
// and step data, shows the kind's panel through its start part, steps forward and back through
// the steps (resuming at the step stored in the chapter record), counts the steps skipped before
// they finished, works out the star result, shows the end part with its countdown and moves on
// to the next chapter, or back to the chapter list when the child leaves.
//
// A kind derives from it (see docs/chapters.md): it parses its JSON in OnChapterInfoLoaded, hands
// the records to SetChpterDataList and shows its panel with ShowChapterPanel<P>(); it plays its
// start sound in PlayStartSound and then calls EnterContentPart; StartContent(data) runs the base
// first and then shows the step; EndChapter runs the base and destroys the kind's panel.
//
// Callbacks that may arrive after the chapter was left (asset loads, sounds, panel loads) are
// wrapped with Guard(), which drops them unless the same chapter is still running.
#pragma once

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "logic/core/controller.h"
#include "logic/core/hot_callback.h"
#include "logic/data/class_containers.h"
#include "logic/data/class_records.h"
#include "logic/study/chapter_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::Manager {

class ChapterController : public BaseController {
public:
    static constexpr int kPlaying = 1;
    static constexpr int kFinished = 2;

    // Starts a chapter of class `cd` from its container.
    void Start(const Data::ReadClassData& cd, const Data::ClassResContainer& chres);

    void EnterStartPart(UI::ChapterPanel* panel);
    void EnterContentPart();
    void EnterEndPart();
    void ReturnToStudyPanel();
    void AutoEnd();
    void PlayerClickForward();
    void PlayerClickBack();
    void FinishCurrentStep();
    // Stores the current step as the chapter's resume point.
    void UpdateCurStepIndex();

    template <class T>
    T* GetMainPanel() const {
        return dynamic_cast<T*>(mainPanel);
    }
    // Whether the current step is the last one (or beyond it).
    bool IsChapterEnd() const;
    // Moves to the next (previous) step; its record in `data`, false when there is none.
    bool TryToNext(const std::any*& data);
    bool TryToPre(const std::any*& data);
    template <class T>
    void SetChpterDataList(const std::vector<T>& list) {
        chDataList.clear();
        for (const T& item : list) chDataList.emplace_back(item);
    }
    // The record of the step after the current one, or null.
    const std::any* GetNextChData() const;
    // The record of the current step, or null past the end.
    const std::any* GetCurrentChData() const;
    void UpdateLefeAndRightArrow();
    // "index/steps".
    std::string GetIndexStr(int index) const;
    void UpdateStudyFlag(int flag) { studyFlag = flag; }
    // Ends a running chapter at once, showing nothing (the class is being closed).
    void Abort() { Leave(); }
    // Whether a chapter of this controller runs (from Start until EndChapter).
    bool IsRunning() const { return m_running; }

    Data::ReadClassData classData;
    UI::ChapterPanel* mainPanel = nullptr;
    std::vector<std::string> cacheHandlesKey;
    int curChapterIndex = 0;
    std::vector<std::any> chDataList;
    int fastContinueCount = 0;
    int studyFlag = 0;

protected:
    // Parses the chapter's JSON into its records and shows the kind's panel.
    virtual void OnChapterInfoLoaded(const std::string& chapterInfo) = 0;
    // Plays the kind's start sound; EnterContentPart when it ends.
    virtual void PlayStartSound() = 0;
    // Shows step `data` (never null); the base stores the resume point.
    virtual void StartContent(const std::any& data);
    virtual int CheckResultStar();
    // Stops the sounds and the hint hand and releases the chapter's assets; kinds also destroy
    // their panel.
    virtual void EndChapter();
    virtual void DoForwardAction();
    virtual void DoBackWardAction();

    // Shows the kind's panel P and enters its start part, unless the chapter was left meanwhile.
    template <class P>
    void ShowChapterPanel() {
        UI::UIHelper::ShowPanel<P>(GuardOr([this](P* panel) { EnterStartPart(panel); },
                                           [this](P*) {
                                               if (!m_running)
                                                   UIPanelManager::instance()->DestroyPanel<P>();
                                           }));
    }
    // `f` wrapped so that it does nothing once this chapter is no longer the running one.
    template <class F>
    auto Guard(F f) {
        return [self = SelfRef(this), run = m_run, f = std::move(f)](auto&&... args) {
            const ChapterController* c = self.get();
            if (!c || run != c->m_run || !c->m_running)
                return;
            f(std::forward<decltype(args)>(args)...);
        };
    }
    // As Guard, with `stale` called instead when the chapter is no longer the running one (not
    // when the controller itself is gone).
    template <class F, class G>
    auto GuardOr(F f, G stale) {
        return [self = SelfRef(this), run = m_run, f = std::move(f),
                stale = std::move(stale)](auto&&... args) {
            const ChapterController* c = self.get();
            if (!c)
                return;
            if (run != c->m_run || !c->m_running) {
                stale(std::forward<decltype(args)>(args)...);
                return;
            }
            f(std::forward<decltype(args)>(args)...);
        };
    }
    // The chapter cannot go on (its data is unusable): it ends and the chapter list comes back
    // with a message.
    void FailChapter();
    // The step count.
    int StepCount() const { return static_cast<int>(chDataList.size()); }
    // Shows the current step (the first when the stored one does not exist).
    void ShowCurrentStep();

private:
    void OnAssetsCached(const std::vector<std::string>& names,
                        const std::optional<pelumo::AssetReference>& json);
    void OnJsonLoaded(const std::string* text);
    // Ends the chapter when it still runs; false when it had ended already.
    bool Leave();

    int m_run = 0;
    bool m_running = false;
};

}  // namespace Hotfix::Manager
