// `ClassLaunch`: runs one class from the moment the child enters it in the reading hall until the
// child returns to the hall. It loads the class's containers and shared assets, starts chapter 0
// at once on a first visit or shows the chapter list, enforces the order of chapters (a chapter
// opens when the one before it is complete), starts the chapter controller of each chapter's kind,
// records the progress in the class's record, saving it after every change, and uploads it when
// the child leaves. One instance from the controller registry, reused for every class.
//
//   ControllerManager::instance()->GetController<ClassLaunch>()->StartClass(1001);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/core/controller.h"
#include "logic/data/class_containers.h"
#include "logic/data/class_records.h"

namespace Hotfix::UI {
class ClassStudyPanel;
}

namespace Hotfix::Manager {

class ChapterController;

class ClassLaunch : public BaseController {
public:
    static constexpr const char* kMusic = "bgm1";
    static constexpr const char* kLockedChapter = "请先学习上一个章节";
    // Shown when a class cannot open after the hall was closed for it.
    static constexpr const char* kClassFailed = "课程打开失败，请稍后再试";
    // Shown when a chapter's data does not load.
    static constexpr const char* kChapterFailed = "章节内容加载失败，请稍后再试";

    void StartClass(int classID);
    void OnClickChapter(int chIndex);
    void OnPlayerClickChapter(int chIndex);
    bool CheckCanStudyChapter(int chIndex);
    void StartChapter(const Data::ClassResContainer& ins);
    void ShowStudyPanel();
    void AutoNextChapter();
    // The current chapter's record, or null.
    Data::ChapterRecord_Net* GetCurrentChapterInfo();
    std::string GetCurrentChapterKey() const;
    void UpdateCurChapterStudyStatus(int status);
    void UpdateCurChapterStudyIndex(int index);
    void ResetCurChapterStudyIndex();
    void UpdateCurChapterStarNum(int Stars);
    void SaveLocalClassInfo();
    // Closes the class at once: ends a running chapter, destroys the chapter list and forgets the
    // class (late loads of it are dropped).
    void Clear() override;

    void OnContainerLoaded(int serial, const std::shared_ptr<pelumo::DataAsset>& asset);
    void OnChapterContainerLoaded(int serial,
                                  const std::vector<std::shared_ptr<pelumo::DataAsset>>& list);
    void OnStartClass();
    void OnPanelLoad(UI::ClassStudyPanel* panel);
    void OnCloseStudyPanel();
    // Called by a chapter whose data did not load: back to the chapter list with a message.
    void OnChapterFailed();

    // The class's chapter records (the record's own list; empty before a class opens).
    std::vector<Data::ChapterRecord_Net>& curChapters();
    // The controller of a chapter kind, or null for a kind not in the app (yet).
    static ChapterController* ControllerForKind(int chType);

    int curChapterIndex = 0;
    Data::ReadClassData curClassData;
    std::shared_ptr<Data::ReadClassInfo> curClassInfo;
    UI::ClassStudyPanel* studyPanel = nullptr;
    std::vector<Data::ClassResContainer> chapterResRefs;
    // The chapter controller running now, or null.
    ChapterController* runningChapter = nullptr;

    // The one-button message with an empty title (the message dialog unless replaced).
    std::function<void(const std::string&)> ShowMessage;

private:
    void Message(const std::string& text);
    // A class that cannot go on once the hall is closed: the message, then the hall again.
    void FailClass(const std::string& logLine);
    void OnCommonResLoaded(int serial);
    // Counts class openings and closings, so a late load of a class left already is dropped.
    int m_serial = 0;
    std::vector<Data::ChapterRecord_Net> m_none;
};

}  // namespace Hotfix::Manager
