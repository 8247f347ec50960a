/*
 * Runs the hall from loading to leaving as a chain of callbacks. Start loads the art, then the
 * records, then the panel, whose callbacks lead into OnSelectClassType; that fills the lists, asks
 * for the download size of the classes and starts a repeating refresh. The shared state is the
 * records in DataManager: size checks, downloads and EnterClass write to them, and the list models
 * hold the same record pointers, so rebinding the visible items is enough to show a change. Both
 * ways out, closing the hall and entering a class, go through Clear.
 */
#include "logic/hall/read_hall_controller.h"

#include <charconv>

#include "engine/core/log.h"
#include "logic/account/setting_panel.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/event_manager.h"
#include "logic/core/global_define.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/hall/logo_panel.h"
#include "logic/media/audio_manager.h"
#include "logic/net/net_manager.h"
#include "logic/study/class_launch.h"
#include "logic/ui/ui_helper.h"
#include "logic/web/web_view_controller.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/core/controller_manager.h"

namespace Hotfix::Manager {

namespace {

constexpr const char* kRecordsFailed = "获取网络用户数据失败";
constexpr const char* kDownloadFailed = "下载失败，可能因为网络异常，如果还有疑问，请联系客服";
constexpr const char* kWaitDownload = "请等待下载完成";
constexpr const char* kInOrder = "需按顺序学习，完成前面的课程才能解锁喔。";
constexpr const char* kNoContent = "暂时没有内容，敬请期待";

// Start and Clear both take the callback from here, so the removal names the same object and
// method as the registration.
Callback<int> SelectHandler(ReadHallController* c) {
    return Callback<int>(c, &ReadHallController::OnSelectClassByID);
}

}  // namespace

void ReadHallController::Message(const std::string& text) {
    if (ShowMessage)
        ShowMessage(text);
    else
        UI::UIHelper::ShowDialogOnlyConfirm("", text, nullptr);
}

void ReadHallController::Start() {
    // A second Start without a Clear between them must not register the handler twice, or one tap
    // would be handled twice.
    if (!m_listening) {
        EventManager::AddListener<int>(GlobalDefine::OnSelectClassByID, SelectHandler(this));
        m_listening = true;
    }
    DynamicSourceManager::instance()->LoadAssetsByLabelAsync(
        kLabel, [this](std::optional<CacheNames> names) {
            // A failed load leaves the list empty and the chain goes on, so the hall still opens.
            cacheAssetKeyList = names.value_or(CacheNames{});
            AudioManager::instance()->PlayBackgroundMusic(kMusic);
            NetManager::instance()->GetUserRecords(kRecordsType,
                                                   [this](bool ok) { OnGetUserData(ok); });
        });
}

// A failed records request is only logged; the panel opens either way, with whatever records
// DataManager holds.
void ReadHallController::OnGetUserData(bool sucess) {
    if (!sucess)
        pelumo::Log::error(kRecordsFailed);
    UI::UIHelper::ShowPanel<UI::ReadHallPanel>(
        [this](UI::ReadHallPanel* panel) { OnHallLoaded(panel); });
}

void ReadHallController::OnHallLoaded(UI::ReadHallPanel* panel) {
    // A null panel becomes an empty reference, which the later uses of MainPanel test for.
    MainPanel = panel ? panel->SelfRef(panel) : Tool::AliveRef<UI::ReadHallPanel>();
    if (panel) {
        panel->OnClickClass = [this](int type) { OnSelectClassType(type); };
        panel->OnSetting = [this] { OnSetSetting(); };
        panel->OnService = [this] { OnService(); };
        panel->OnClose = [this] { OnClose(); };
        // A type of 0 or more was chosen on an earlier visit, so its list is filled and the panel
        // is put straight at the list position without the slide.
        if (DataManager::instance()->curStudyType >= 0) {
            OnSelectClassType(DataManager::instance()->curStudyType);
            panel->SetStatusFlag(1, false);
        }
    }
    // Runs with or without a panel, so that a failed load does not leave the transition open.
    UI::UIHelper::TryEndTrans(nullptr);
}

UI::ReadHallPanel::ModelList ReadHallController::BuildModels(
    const std::vector<std::shared_ptr<Data::ReadClassInfo>>& records, int current) {
    UI::ReadHallPanel::ModelList models;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        auto model = std::make_shared<UI::HallClassItemModel>();
        // A record without a table row still gets a model with default texts. Skipping it would
        // shift the later models away from the record positions that `current` and the navigation
        // list count in.
        if (const Data::ReadClassData* row =
                record ? DataManager::instance()->GetClassData(record->ClassID) : nullptr) {
            model->titlePath = row->TitlePath;
            model->classindex = row->ClassIndex;
            model->iconPath = row->ClassPicPath;
            model->tilteStr = row->Title;
        }
        model->ClassData = record;
        model->btip = static_cast<int>(i) == current;
        models.push_back(std::move(model));
    }
    return models;
}

void ReadHallController::OnSelectClassType(int classType) {
    DataManager* data = DataManager::instance();
    // A type without a record list (the records request failed on a first visit) shows an empty
    // list.
    static const std::vector<std::shared_ptr<Data::ReadClassInfo>> kNone;
    const auto* found = data->GetClassInfoListByClassType(classType);
    const auto& records = found ? *found : kNone;
    const int current = data->GetCurrentStudyClassIndex(classType);
    if (MainPanel)
        MainPanel->ResetScrollItemModel(BuildModels(records, current), current);
    // The checks start after the lists are filled; each answer changes a shared record and rebinds
    // the visible items, so the statuses settle one by one.
    for (const auto& record : records) {
        const Data::ReadClassData* row = record ? data->GetClassData(record->ClassID) : nullptr;
        if (!row || row->ChResName.empty())
            continue;
        DynamicSourceManager::instance()->CheckDownLoadSizeByKey(
            row->ChResName,
            [this](std::string key, float size) { OnCheckClassResDownLoadingInfoEnd(key, size); });
    }
    data->curStudyType = classType;
    data->curStudyIndex = current;
    TimeManager* timers = TimeManager::instance();
    // The loop of the previously selected type is removed first, so repeated selections do not
    // stack refresh loops. One loop steps every 20 seconds for 3600 seconds, about 180 refreshes.
    if (LoopActionID >= 0)
        timers->RemoveDelayAction(LoopActionID);
    // When the loop runs out, the ID goes back to -1, so a finished action is not removed later.
    LoopActionID = timers->AddLoopStepAction(
        kRefreshInterval, kRefreshTotal, [this] { OnRefreshClass(); },
        [this] { LoopActionID = -1; });
}

void ReadHallController::OnCheckClassResDownLoadingInfoEnd(const std::string& key, float size) {
    int classID = 0;
    const char* end = key.data() + key.size();
    // The asset key is read as a decimal class ID and must parse to its end: "12" finds class 12,
    // while "12a" is dropped.
    const auto [at, ec] = std::from_chars(key.data(), end, classID);
    if (ec != std::errc() || at != end)
        return;
    auto info = DataManager::instance()->GetClassInfo(classID);
    if (!info)
        return;
    // A size above 0 means content is still to be fetched; 0 means it is all on the device.
    info->ResStatus = size > 0 ? Data::ResStatus::NotOnDevice : Data::ResStatus::Ready;
    OnRefreshClass();
}

void ReadHallController::OnRefreshClass() {
    if (MainPanel)
        MainPanel->RefreshData();
}

// Handles a tap by the class's download state: the first tap starts the download, taps during it
// only show the wait message, and a tap once it is Ready tries to enter.
void ReadHallController::OnSelectClassByID(int classID) {
    pelumo::Log::info("点击进入课程：" + std::to_string(classID));
    auto info = DataManager::instance()->GetClassInfo(classID);
    if (!info)
        return;
    switch (info->ResStatus) {
        case Data::ResStatus::NotOnDevice:
            // Marked before the download starts: a download that fails at once must end in 0.
            info->ResStatus = Data::ResStatus::Downloading;
            // The ID is captured by value because both callbacks run after this call may have
            // returned.
            DynamicSourceManager::instance()->TryDownLoadAssetByKey(
                std::to_string(classID), [this, classID](bool ok) { OnDownloadDone(classID, ok); },
                [this, classID](float p) { OnDownloadProgress(classID, p); });
            OnRefreshClass();
            break;
        case Data::ResStatus::Ready:
            EnterClass(classID);
            break;
        default:
            Message(kWaitDownload);
            break;
    }
}

void ReadHallController::OnDownloadDone(int classID, bool ok) {
    pelumo::Log::info("下载完成，更新状态");
    // A failure puts the record back to NotOnDevice, so the next tap starts the download again.
    if (auto info = DataManager::instance()->GetClassInfo(classID))
        info->ResStatus = ok ? Data::ResStatus::Ready : Data::ResStatus::NotOnDevice;
    if (!ok)
        Message(kDownloadFailed);
    OnRefreshClass();
}

void ReadHallController::OnDownloadProgress(int classID, float percent) {
    // Progress travels as an event and does not rebind the list, so only the matching item's bar
    // and percentage change.
    EventManager::Broadcast<int, float>(GlobalDefine::ClassResDownLoadingProgress, classID,
                                        percent);
}

void ReadHallController::EnterClass(int classID) {
    DataManager* data = DataManager::instance();
    auto info = data->GetClassInfo(classID);
    if (!info)
        return;
    if (info->StudyStatus == Data::StudyStatus::Locked) {
        auto pre = data->GetPreClassInfo(classID);
        // A class with no predecessor record counts as not openable here, the same as one whose
        // predecessor is unfinished.
        if (!pre || pre->StudyStatus != Data::StudyStatus::Complete) {
            Message(kInOrder);
            return;
        }
        // The unlock is written to the shared record, so later taps skip this rule.
        info->StudyStatus = Data::StudyStatus::Unlocked;
    }
    const Data::ReadClassData* row = data->GetClassData(classID);
    if (!row || row->ChResName.empty()) {
        Message(kNoContent);
        return;
    }
    UI::UIHelper::TransStart([this, classID] {
        // The hall is torn down inside the transition's callback, and before the study starts, so
        // the two do not hold the music and art at once.
        Clear();
        ControllerManager::instance()->GetController<ClassLaunch>()->StartClass(classID);
    });
}

void ReadHallController::OnSetSetting() {
    UI::UIHelper::ShowPanel<UI::SettingPanel>();
}

void ReadHallController::OnService() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    const std::string base = platform ? platform->config().webapp_url : std::string();
    ControllerManager::instance()->GetController<WebViewController>()->Open(
        Web::JoinPageUrl(base, Web::kServicePage), {});
}

void ReadHallController::OnClose() {
    Clear();
    UI::UIHelper::ShowPanel<UI::LogoPanel>();
}

void ReadHallController::Clear() {
    if (LoopActionID >= 0)
        TimeManager::instance()->RemoveDelayAction(LoopActionID);
    // The panel goes before the art is released further down, since its items show that art.
    UIPanelManager::instance()->DestroyPanel<UI::ReadHallPanel>();
    if (m_listening) {
        EventManager::RemoveListener<int>(GlobalDefine::OnSelectClassByID, SelectHandler(this));
        m_listening = false;
    }
    // Size checks and downloads may still answer after this; with an empty reference
    // OnRefreshClass does nothing.
    MainPanel = {};
    AudioManager::instance()->StopBackgroundMusic();
    DynamicSourceManager::instance()->ReleaseCaches(cacheAssetKeyList);
    cacheAssetKeyList.clear();
    BaseController::Clear();
}

}  // namespace Hotfix::Manager
