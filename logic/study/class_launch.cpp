/*
 * Takes a class from its data to its chapter list or first chapter, and back to the hall at the
 * end. StartClass loads the class container, then the chapter containers, then the shared assets,
 * and OnStartClass picks the first screen. Chapters begin in StartChapter and come back through
 * AutoNextChapter or OnChapterFailed. The stages share m_serial: a load callback carries the value
 * it began with and starts no further stage once the number has moved on. chapterResRefs and the
 * record's chapter list are read with the same index, curChapterIndex.
 */
#include "logic/study/class_launch.h"

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/data/chapter_kinds.h"
#include "logic/data/data_manager.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/ckcz/ckcz_controller.h"
#include "logic/study/chapters/cyjx/cyjx_controller.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_controller.h"
#include "logic/study/chapters/gyyw/gyyw_controller.h"
#include "logic/study/chapters/jylj/jylj_controller.h"
#include "logic/study/chapters/kthd/kthd_controller.h"
#include "logic/study/chapters/qlqs/qlqs_controller.h"
#include "logic/study/chapters/rshz/rshz_controller.h"
#include "logic/study/chapters/sgjs/sgjs_controller.h"
#include "logic/study/chapters/zsyx/zsyx_controller.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::Manager {

void ClassLaunch::Message(const std::string& text) {
    if (ShowMessage)
        ShowMessage(text);
    else
        UI::UIHelper::ShowDialogOnlyConfirm("", text, nullptr);
}

// The reference points into the record itself, so callers change the class's progress directly.
// With no class open they get m_none, emptied each time so nothing written to it earlier shows up
// again.
std::vector<Data::ChapterRecord_Net>& ClassLaunch::curChapters() {
    if (curClassInfo && curClassInfo->ChapterList)
        return *curClassInfo->ChapterList;
    m_none.clear();
    return m_none;
}

// Raising m_serial makes loads still on their way drop out, and the cleared state leaves no
// half-opened class behind. curClassData keeps its row until a later StartClass finds a new one.
void ClassLaunch::FailClass(const std::string& logLine) {
    pelumo::Log::error(logLine);
    ++m_serial;
    curClassInfo.reset();
    chapterResRefs.clear();
    curChapterIndex = 0;
    // The hall was closed behind the curtain for this class: open it again.
    Message(kClassFailed);
    ControllerManager::instance()->GetController<ReadHallController>()->Start();
}

// Every call takes a new serial, so opening class B while class A is still loading lets only B's
// callbacks through. The record and the data row must both exist before any load begins.
void ClassLaunch::StartClass(int classID) {
    const int serial = ++m_serial;
    chapterResRefs.clear();
    curChapterIndex = 0;
    DataManager* data = DataManager::instance();
    curClassInfo = data->GetClassInfo(classID);
    const Data::ReadClassData* row = data->GetClassData(classID);
    if (!curClassInfo) {
        FailClass("没有课程信息");
        return;
    }
    if (!row) {
        FailClass("课程信息异常");
        return;
    }
    curClassData = *row;
    DynamicSourceManager::instance()->AsynGetAsset<pelumo::DataAsset>(
        curClassData.ChResName,
        [this, self = SelfRef(this), serial](std::shared_ptr<pelumo::DataAsset> asset) {
            if (self.get())
                OnContainerLoaded(serial, asset);
        },
        false);
}

void ClassLaunch::OnContainerLoaded(int serial, const std::shared_ptr<pelumo::DataAsset>& asset) {
    if (serial != m_serial)
        return;
    if (!asset) {
        FailClass("课程资源加载失败：" + curClassData.ChResName);
        return;
    }
    const auto info = Data::ClassInfoContainer::FromDataAsset(*asset);
    // Held by shared pointer because its shared assets are asked for only when the chapter
    // containers arrive, and this function may have returned by then.
    auto common = std::make_shared<Data::ClassInfoContainer>(info);
    DynamicSourceManager::instance()->PreLoadByAssetReferenceList<pelumo::DataAsset>(
        info.ClassCharpterList, [this, self = SelfRef(this), serial,
                                 common](std::vector<std::shared_ptr<pelumo::DataAsset>> list) {
            if (!self.get())
                return;
            if (serial != m_serial)
                return;
            OnChapterContainerLoaded(serial, list);
            // OnChapterContainerLoaded may have ended in FailClass, which raises m_serial; without
            // this second test the shared assets would still be requested for a failed class.
            if (serial != m_serial)
                return;
            // The class's shared assets, cached for as long as the run lasts.
            auto handles = common->GetAllCommonResHandles();
            if (handles.empty()) {
                OnCommonResLoaded(serial);
                return;
            }
            DynamicSourceManager::instance()->AddAndCacheOpertionHandles(
                handles, [this, self = SelfRef(this), serial](const CacheNames&) {
                    pelumo::Log::info("课程公共资源加载完成");
                    if (self.get())
                        OnCommonResLoaded(serial);
                });
        });
}

// Fills chapterResRefs in list order, so position i is chapter i, and passes the kinds on in that
// same order. One missing container fails the whole class, and FailClass clears those already
// added.
void ClassLaunch::OnChapterContainerLoaded(
    int serial, const std::vector<std::shared_ptr<pelumo::DataAsset>>& list) {
    if (serial != m_serial)
        return;
    std::vector<int> types;
    for (const auto& asset : list) {
        if (!asset) {
            FailClass("章节资源加载失败：" + curClassData.ChResName);
            return;
        }
        chapterResRefs.push_back(Data::ClassResContainer::FromDataAsset(*asset));
        types.push_back(chapterResRefs.back().Ch_Type);
    }
    // curClassInfo is set here: wherever this file resets it, m_serial is raised too, and the test
    // at the top has caught that.
    curClassInfo->FitChaptersToContainers(types);
}

void ClassLaunch::OnCommonResLoaded(int serial) {
    if (serial != m_serial)
        return;
    OnStartClass();
}

// A first visit is marked and saved before chapter 0 starts, so a later opening shows the list
// even if that chapter was left unfinished.
void ClassLaunch::OnStartClass() {
    if (!curClassInfo)
        return;
    if (curClassInfo->StudyStatus >= Data::StudyStatus::Started) {
        ShowStudyPanel();
        return;
    }
    curClassInfo->StudyStatus = Data::StudyStatus::Started;
    SaveLocalClassInfo();
    OnClickChapter(0);
}

// Besides testing, this moves curChapterIndex to the chosen chapter; a refusal leaves it alone.
// The index must fit both lists: with 5 containers and 4 records, index 4 is refused. Chapter 0
// has no earlier chapter to open it, so it is unlocked here if needed.
bool ClassLaunch::CheckCanStudyChapter(int chIndex) {
    pelumo::Log::info("选择章节：" + std::to_string(chIndex));
    auto& chapters = curChapters();
    if (chIndex < 0 || chIndex >= static_cast<int>(chapterResRefs.size()) ||
        chIndex >= static_cast<int>(chapters.size())) {
        pelumo::Log::error("错误的章节序号");
        return false;
    }
    auto& chapter = chapters[static_cast<std::size_t>(chIndex)];
    if (chapter.Status == Data::ChapterStatus::Locked) {
        if (chIndex != 0) {
            Message(kLockedChapter);
            return false;
        }
        chapter.Status = Data::ChapterStatus::Unlocked;
        curChapterIndex = chIndex;
        SaveLocalClassInfo();
    }
    curChapterIndex = chIndex;
    return true;
}

void ClassLaunch::OnClickChapter(int chIndex) {
    if (!CheckCanStudyChapter(chIndex)) {
        // Nothing starts; a covered screen opens on the chapter list.
        if (!studyPanel)
            ShowStudyPanel();
        return;
    }
    StartChapter(chapterResRefs[static_cast<std::size_t>(chIndex)]);
}

void ClassLaunch::OnPlayerClickChapter(int chIndex) {
    if (runningChapter)
        return;  // a chapter is already starting behind the curtain
    if (!CheckCanStudyChapter(chIndex))
        return;
    const int serial = m_serial;
    const std::size_t index = static_cast<std::size_t>(chIndex);
    UI::UIHelper::TransStart([this, self = SelfRef(this), serial, index] {
        // The class may have closed or changed during the transition, so the serial and index are
        // tested again before chapterResRefs is read.
        if (!self.get() || serial != m_serial || index >= chapterResRefs.size())
            return;
        StartChapter(chapterResRefs[index]);
    });
}

ChapterController* ClassLaunch::ControllerForKind(int chType) {
    ControllerManager* controllers = ControllerManager::instance();
    // The controller of each of the ten chapter kinds; any other code has none.
    switch (chType) {
        case 1:
            return controllers->GetController<QlqsController>();
        case 2:
            return controllers->GetController<RSHZController>();
        case 3:
            return controllers->GetController<CyjxController>();
        case 4:
            return controllers->GetController<ZsyxController>();
        case 5:
            return controllers->GetController<CkczController>();
        case 6:
            return controllers->GetController<CyjxPlusController>();
        case 7:
            return controllers->GetController<JyljController>();
        case 8:
            return controllers->GetController<GyywController>();
        case 9:
            return controllers->GetController<SgjsController>();
        case 10:
            return controllers->GetController<KthdController>();
        default:
            return nullptr;
    }
}

void ClassLaunch::StartChapter(const Data::ClassResContainer& ins) {
    const Data::ChapterKind* kind = Data::FindChapterKind(ins.Ch_Type);
    // A kind must be known both to FindChapterKind and to the switch in ControllerForKind; a code
    // found in just one of them ends on the chapter list.
    ChapterController* controller = kind ? ControllerForKind(ins.Ch_Type) : nullptr;
    AudioManager::instance()->StopBackgroundMusic();
    if (!controller)
        pelumo::Log::error("错误的章节类型信息");
    if (!controller) {
        // Nothing starts: the chapter list comes back (behind an open curtain).
        ShowStudyPanel();
        return;
    }
    // OnPanelLoad reads this: a list still loading now arrives hidden instead of covering the
    // chapter. While it is set, OnPlayerClickChapter also ignores taps.
    runningChapter = controller;
    controller->Start(curClassData, ins);
    if (studyPanel)
        studyPanel->Hide();
}

void ClassLaunch::OnChapterFailed() {
    // Cleared before the list is shown, since OnPanelLoad hides a newly loaded list while a
    // chapter is set.
    runningChapter = nullptr;
    Message(kChapterFailed);
    ShowStudyPanel();
}

// Either way the transition ends: an existing panel is refreshed at once, while a first one loads
// and OnPanelLoad ends it. StartChapter only hides the panel, so its click handlers last until it
// is destroyed.
void ClassLaunch::ShowStudyPanel() {
    AudioManager::instance()->PlayBackgroundMusic(kMusic);
    if (studyPanel) {
        studyPanel->RefreshData(curChapters());
        studyPanel->Show();
        UI::UIHelper::TryEndTrans(nullptr);
        return;
    }
    const int serial = m_serial;
    UI::UIHelper::ShowPanel<UI::ClassStudyPanel>(
        [this, self = SelfRef(this), serial](UI::ClassStudyPanel* panel) {
            if (!self.get())
                return;
            if (serial != m_serial)
                return;
            OnPanelLoad(panel);
        });
}

void ClassLaunch::OnPanelLoad(UI::ClassStudyPanel* panel) {
    studyPanel = panel;
    if (panel) {
        panel->UpdateTitle(curClassData.CoverPath, curClassData.Title, curClassData.Des);
        auto self = SelfRef(this);
        panel->SetLayOutByData(curChapters(), [self](int i) {
            if (ClassLaunch* launch = self.get())
                launch->OnPlayerClickChapter(i);
        });
        panel->returnAction = [self] {
            if (ClassLaunch* launch = self.get())
                launch->OnCloseStudyPanel();
        };
        if (runningChapter)
            panel->Hide();  // a chapter started while the list was loading
    }
    // Runs for a null panel too, so a failed load does not leave the transition open.
    UI::UIHelper::TryEndTrans(nullptr);
}

void ClassLaunch::OnCloseStudyPanel() {
    const int classID = curClassData.ClassID;
    DataManager::instance()->TryToUpdateNetClassRecord(classID);
    const int serial = m_serial;
    UI::UIHelper::TransStart([this, self = SelfRef(this), serial] {
        if (!self.get())
            return;
        if (serial != m_serial)
            return;
        // Raised before the cleanup, so late loads of this class are dropped, and so is a second
        // return still waiting with the old number.
        ++m_serial;
        AudioManager::instance()->StopBackgroundMusic();
        UIPanelManager::instance()->DestroyPanel<UI::ClassStudyPanel>();
        studyPanel = nullptr;
        curChapterIndex = 0;
        curClassInfo.reset();
        chapterResRefs.clear();
        ControllerManager::instance()->GetController<ReadHallController>()->Start();
    });
}

// The serial goes up first, so callbacks of this class that fire during the cleanup are dropped.
// Unlike OnCloseStudyPanel, this neither asks for an upload nor starts the hall.
void ClassLaunch::Clear() {
    ++m_serial;
    if (ChapterController* chapter = runningChapter)
        chapter->Abort();
    runningChapter = nullptr;
    if (studyPanel)
        UIPanelManager::instance()->DestroyPanel<UI::ClassStudyPanel>();
    studyPanel = nullptr;
    curChapterIndex = 0;
    curClassInfo.reset();
    chapterResRefs.clear();
    BaseController::Clear();
}

// The next chapter starts only if its record is no longer locked, so UpdateCurChapterStarNum has
// to run for the finished one first. With 4 chapters, finishing index 2 starts 3; finishing 3
// gives next = 4, which fails the size test and brings back the list.
void ClassLaunch::AutoNextChapter() {
    runningChapter = nullptr;
    const int finished = curChapterIndex;
    ResetCurChapterStudyIndex();
    const int next = finished + 1;
    if (next < static_cast<int>(chapterResRefs.size()))
        OnClickChapter(next);
    else
        ShowStudyPanel();
}

Data::ChapterRecord_Net* ClassLaunch::GetCurrentChapterInfo() {
    auto& chapters = curChapters();
    if (curChapterIndex < 0 || curChapterIndex >= static_cast<int>(chapters.size()))
        return nullptr;
    return &chapters[static_cast<std::size_t>(curChapterIndex)];
}

std::string ClassLaunch::GetCurrentChapterKey() const {
    return std::to_string(curClassData.ClassID) + "_" + std::to_string(curChapterIndex);
}

// Progress only moves up: an equal or lower status is ignored and nothing is saved.
void ClassLaunch::UpdateCurChapterStudyStatus(int status) {
    Data::ChapterRecord_Net* chapter = GetCurrentChapterInfo();
    if (!chapter || chapter->Status >= status)
        return;
    chapter->Status = status;
    SaveLocalClassInfo();
}

// Clears every chapter's step first, so at most one chapter holds a step other than 0. Setting
// step 3 in chapter 2 drops a step 5 left in chapter 1.
void ClassLaunch::UpdateCurChapterStudyIndex(int index) {
    for (auto& c : curChapters()) c.StepIndex = 0;
    if (Data::ChapterRecord_Net* chapter = GetCurrentChapterInfo())
        chapter->StepIndex = index;
    SaveLocalClassInfo();
}

void ClassLaunch::ResetCurChapterStudyIndex() {
    for (auto& c : curChapters()) c.StepIndex = 0;
    SaveLocalClassInfo();
}

// Keeps the best result: 3 stars followed by 2 stays at 3. The next chapter is raised to Unlocked,
// while std::max leaves a higher status alone, so a replay does not set it back. After the last
// chapter there is no next one to open.
void ClassLaunch::UpdateCurChapterStarNum(int Stars) {
    auto& chapters = curChapters();
    if (Data::ChapterRecord_Net* chapter = GetCurrentChapterInfo()) {
        chapter->StarNum = std::max(chapter->StarNum, Stars);
        chapter->Status = std::max(chapter->Status, Data::ChapterStatus::Complete);
        const std::size_t next = static_cast<std::size_t>(curChapterIndex) + 1;
        if (next < chapters.size())
            chapters[next].Status = std::max(chapters[next].Status, Data::ChapterStatus::Unlocked);
    }
    SaveLocalClassInfo();
}

void ClassLaunch::SaveLocalClassInfo() {
    if (curClassInfo)
        DataManager::instance()->SaveLocalClassInfo(curClassData.ClassID);
}

}  // namespace Hotfix::Manager
