/*
 * Runs a chapter as a chain of callbacks: Start caches the assets, OnAssetsCached fetches the step
 * JSON, the derived kind fills chDataList and shows its panel, and EnterStartPart wires that
 * panel's actions back to this class. From then on clicks move curChapterIndex and StartContent
 * runs the step, until the end part stores the stars. The ways out go through Leave, which
 * releases the assets and raises m_run; a callback wrapped by Guard holds the older number and is
 * dropped.
 */
#include "logic/study/chapter_controller.h"

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/study/class_launch.h"
#include "logic/ui/tutorial_panel.h"

namespace Hotfix::Manager {

namespace {

ClassLaunch* Launch() {
    return ControllerManager::instance()->GetController<ClassLaunch>();
}

// Acts only while a tutorial panel is the top panel; with another panel on top the cast gives null
// and nothing happens.
void StopHintHand() {
    if (auto* tutorial = dynamic_cast<UI::TutorialPanel*>(UI::UIHelper::GetTopPanel()))
        tutorial->StopPlayTipHand();
}

// Stops the voice playlist and every voice without their end callbacks, and the hint hand.
void StopSounds() {
    AudioManager* audio = AudioManager::instance();
    audio->StopSoundArray(false);
    StopHintHand();
    audio->StopAllPlayingSound(false);
}

}  // namespace

void ChapterController::Start(const Data::ReadClassData& cd, const Data::ClassResContainer& chres) {
    // Raised before the first Guard below is made, because a wrapper copies m_run when it is
    // created. Callbacks of an earlier chapter then no longer match, even though m_running is true
    // again.
    ++m_run;
    m_running = true;
    classData = cd;
    mainPanel = nullptr;
    cacheHandlesKey.clear();
    chDataList.clear();
    curChapterIndex = 0;
    fastContinueCount = 0;
    studyFlag = 0;
    // Copied out of the container, so the later callback does not depend on `chres` still
    // existing.
    const std::optional<pelumo::AssetReference> json = chres.Ch_JsonData;
    DynamicSourceManager::instance()->AddAndCacheOpertionHandles(
        chres.GetAllResOperationHandles(),
        GuardOr([this, json](const CacheNames& names) { OnAssetsCached(names, json); },
                [](const CacheNames& names) {
                    // Left while loading: what came in late goes again.
                    DynamicSourceManager::instance()->ReleaseCaches(names);
                }));
}

void ChapterController::OnAssetsCached(const std::vector<std::string>& names,
                                       const std::optional<pelumo::AssetReference>& json) {
    // Stored before any failure path: FailChapter ends in EndChapter, which releases exactly these
    // names.
    cacheHandlesKey = names;
    if (!json) {
        OnJsonLoaded(nullptr);
        return;
    }
    DynamicSourceManager::instance()->AsyncLoadAssetReference<pelumo::TextAsset>(
        *json, Guard([this](std::shared_ptr<pelumo::TextAsset> text) {
            if (!text) {
                OnJsonLoaded(nullptr);
                return;
            }
            const std::string body(text->text());
            OnJsonLoaded(&body);
        }));
}

// Null means there is no text at all; an empty text is passed on to the kind's parser.
void ChapterController::OnJsonLoaded(const std::string* text) {
    if (!text) {
        pelumo::Log::error("没有章节信息数据");
        FailChapter();
        return;
    }
    OnChapterInfoLoaded(*text);
}

void ChapterController::FailChapter() {
    // Leave the covered screen for the chapter list.
    if (Leave())
        Launch()->OnChapterFailed();
}

void ChapterController::EnterStartPart(UI::ChapterPanel* panel) {
    mainPanel = panel;
    if (!panel) {
        pelumo::Log::error("章节界面加载失败：" + classData.Title);
        FailChapter();
        return;
    }
    panel->SetStartPartActive();
    // These wrappers belong to the current run, so they must be set again for each chapter even if
    // the panel object is reused.
    panel->forwardAction = Guard([this] { PlayerClickForward(); });
    panel->backAction = Guard([this] { PlayerClickBack(); });
    panel->returnAction = Guard([this] { ReturnToStudyPanel(); });
    panel->autoEnd = Guard([this] { AutoEnd(); });
    panel->OnFinishCurrentStep = Guard([this] { FinishCurrentStep(); });
    UI::UIHelper::TryEndTrans(Guard([this] { PlayStartSound(); }));
    Launch()->UpdateCurChapterStudyStatus(Data::ChapterStatus::Unlocked);
}

void ChapterController::EnterContentPart() {
    fastContinueCount = 0;
    const Data::ChapterRecord_Net* record = Launch()->GetCurrentChapterInfo();
    curChapterIndex = record ? record->StepIndex : 0;
    if (mainPanel)
        mainPanel->SetContentActive();
    if (chDataList.empty()) {
        // Nothing to show: the chapter is over at once.
        pelumo::Log::warn("章节没有步骤数据，直接结束：" + classData.Title);
        EnterEndPart();
        return;
    }
    // A stored index can exceed the present data: index 5 with 5 steps is already past the last
    // one, 4, and falls back to 0.
    if (curChapterIndex < 0 || curChapterIndex >= StepCount()) {
        pelumo::Log::warn("记录的步骤" + std::to_string(curChapterIndex) + "超出了步骤数" +
                          std::to_string(StepCount()) + "，从第一步开始");
        curChapterIndex = 0;
    }
    ShowCurrentStep();
}

void ChapterController::ShowCurrentStep() {
    if (const std::any* data = GetCurrentChData())
        StartContent(*data);
    UpdateLefeAndRightArrow();
}

// Stores the resume point, then marks the step as playing. Until FinishCurrentStep changes the
// flag, a forward click counts as a skip.
void ChapterController::StartContent(const std::any&) {
    UpdateCurStepIndex();
    studyFlag = kPlaying;
}

void ChapterController::UpdateCurStepIndex() {
    Launch()->UpdateCurChapterStudyIndex(curChapterIndex);
}

void ChapterController::FinishCurrentStep() {
    studyFlag = kFinished;
}

void ChapterController::UpdateLefeAndRightArrow() {
    if (!mainPanel)
        return;
    // With 4 steps the back button is hidden at index 0 and shown at 1 to 3.
    mainPanel->SetBackBtnActive(curChapterIndex > 0 && curChapterIndex < StepCount());
    mainPanel->SetForwardBtnActive(true);
}

void ChapterController::PlayerClickForward() {
    // Counted before the step changes, since StartContent sets the flag to kPlaying again for the
    // next step.
    if (studyFlag == kPlaying)
        ++fastContinueCount;
    StopSounds();
    if (curChapterIndex + 1 >= StepCount())
        EnterEndPart();
    else
        DoForwardAction();
}

void ChapterController::DoForwardAction() {
    const std::any* data = nullptr;
    // PlayerClickForward has already turned the last step into the end part, so from there a next
    // step exists here.
    if (!TryToNext(data)) {
        pelumo::Log::error("异常，理论上不存在");
        return;
    }
    StartContent(*data);
    UpdateLefeAndRightArrow();
}

void ChapterController::PlayerClickBack() {
    StopSounds();
    DoBackWardAction();
}

void ChapterController::DoBackWardAction() {
    const std::any* data = nullptr;
    if (!TryToPre(data)) {
        pelumo::Log::error("异常，理论上不存在");
        return;
    }
    StartContent(*data);
    UpdateLefeAndRightArrow();
}

// With 5 steps, no skip gives 3 stars, 1 to 4 skips give 2, and 5 or more give 1. The count can
// pass the step count because going back lets a step be skipped again. A chapter without steps
// gives 1, as 0 >= 0 is tested first.
int ChapterController::CheckResultStar() {
    if (fastContinueCount >= StepCount())
        return 1;
    return fastContinueCount <= 0 ? 3 : 2;
}

void ChapterController::EnterEndPart() {
    const int stars = CheckResultStar();
    Launch()->UpdateCurChapterStarNum(stars);
    if (mainPanel)
        mainPanel->SetEndPartActive(stars);
}

void ChapterController::AutoEnd() {
    pelumo::Log::info("AUTOEND");
    // The chapter is left inside the transition's callback, so it stays intact until then; if it
    // was left some other way meanwhile, Guard drops the callback.
    UI::UIHelper::TransStart(Guard([this] {
        if (!Leave())
            return;
        Launch()->AutoNextChapter();
    }));
}

void ChapterController::ReturnToStudyPanel() {
    if (!Leave())
        return;
    Launch()->ShowStudyPanel();
}

// The order matters: the countdown is cancelled while mainPanel is still valid, because a kind's
// EndChapter destroys the panel. Raising m_run then silences the wrapped callbacks, and mainPanel
// is cleared so that nothing reaches the destroyed panel.
bool ChapterController::Leave() {
    if (!m_running)
        return false;
    // The countdown of the end part never outlives the chapter it belongs to.
    if (mainPanel)
        mainPanel->CancelCountdown();
    EndChapter();
    m_running = false;
    ++m_run;
    mainPanel = nullptr;
    // Cleared only if it still names this controller, so another chapter's entry is left alone.
    if (ClassLaunch* launch = Launch(); launch->runningChapter == this)
        launch->runningChapter = nullptr;
    return true;
}

void ChapterController::EndChapter() {
    StopSounds();
    DynamicSourceManager::instance()->ReleaseCaches(cacheHandlesKey);
    // Emptied so that a later call cannot release the same names twice.
    cacheHandlesKey.clear();
}

bool ChapterController::IsChapterEnd() const {
    return curChapterIndex + 1 >= StepCount();
}

// On failure the index stays put and `data` is null. On success `data` points into chDataList and
// holds only until that list is cleared or refilled.
bool ChapterController::TryToNext(const std::any*& data) {
    if (curChapterIndex + 1 >= StepCount()) {
        data = nullptr;
        return false;
    }
    ++curChapterIndex;
    data = &chDataList[static_cast<std::size_t>(curChapterIndex)];
    return true;
}

bool ChapterController::TryToPre(const std::any*& data) {
    // An index equal to the step count is accepted: with 5 steps, 5 moves back to 4, the last
    // record.
    if (curChapterIndex <= 0 || curChapterIndex > StepCount()) {
        data = nullptr;
        return false;
    }
    --curChapterIndex;
    data = &chDataList[static_cast<std::size_t>(curChapterIndex)];
    return true;
}

const std::any* ChapterController::GetNextChData() const {
    const int next = curChapterIndex + 1;
    if (next < 0 || next >= StepCount())
        return nullptr;
    return &chDataList[static_cast<std::size_t>(next)];
}

const std::any* ChapterController::GetCurrentChData() const {
    if (curChapterIndex < 0 || curChapterIndex >= StepCount())
        return nullptr;
    return &chDataList[static_cast<std::size_t>(curChapterIndex)];
}

// The index is printed as given, without adding one: 3 of 8 steps reads "3/8".
std::string ChapterController::GetIndexStr(int index) const {
    return std::to_string(index) + "/" + std::to_string(StepCount());
}

}  // namespace Hotfix::Manager
