/*
 * Keeps two maps: table rows by class ID, and progress records grouped by class type. The table
 * has to be loaded before the records, because a record finds its group through its table row and
 * is skipped without one. Server records are merged with the device's copies, then handed out as
 * shared pointers, so a change made through one holder is seen by the others. Saving writes such a
 * record to the stored settings, while uploading builds a separate copy for the server.
 */
#include "logic/data/data_manager.h"

#include <algorithm>

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/event_manager.h"
#include "logic/core/global_define.h"
#include "logic/net/net_manager.h"

namespace Hotfix::Manager {

using Data::ordered_json;

// Null when no platform is registered, so callers test the result before using it.
pelumo::StoredSettings* DataManager::Settings() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->settings() : nullptr;
}

void DataManager::Start() {
    ManagerBase::Start();
    // The callback uses this manager, so it has to be alive when the table arrives.
    DynamicSourceManager::instance()->AsynGetAsset<pelumo::TextAsset>(
        classTablePath,
        [this](std::shared_ptr<pelumo::TextAsset> table) {
            if (!table) {
                pelumo::Log::error("加载静态数据异常the text asset " + classTablePath +
                                   " did not load");
                return;
            }
            LoadClassTable(std::string(table->text()));
        },
        false);
}

void DataManager::LoadClassTable(const std::string& jsonText) {
    std::vector<ReadClassData> rows;
    try {
        // The rows are parsed into a local list first, so one bad row rejects the whole table and
        // leaves classDataDic unchanged.
        rows = ordered_json::parse(jsonText).get<std::vector<ReadClassData>>();
    } catch (const std::exception& e) {
        pelumo::Log::error(std::string("加载静态数据异常") + e.what());
        return;
    }
    // The rows go in before the broadcast, so listeners can already look classes up.
    UpdateClassData(rows);
    EventManager::Broadcast<int>(GlobalDefine::OnDataLoadEnd, 0);
}

std::string DataManager::GetLocalPrefs(const std::string& key) const {
    pelumo::StoredSettings* settings = Settings();
    return settings ? settings->get_string(key, "") : std::string();
}

void DataManager::SetLocalPrefs(const std::string& key, const std::string& value) {
    pelumo::StoredSettings* settings = Settings();
    if (!settings) {
        pelumo::Log::error("no stored settings are open: " + key + " is not stored");
        return;
    }
    // A deletion is written at once too: a withdrawn consent must not come back after a restart.
    if (value.empty()) {
        if (settings->remove(key))
            settings->save();
        return;
    }
    // The store is written only when set_string returns true.
    if (settings->set_string(key, value))
        settings->save();
}

void DataManager::UpdateUserRecordsByNet(const std::string& records) {
    if (records.empty()) {
        pelumo::Log::error("竟然没有用户数据，检查");
        return;
    }
    std::vector<ClassRecord_Net> list;
    try {
        // Parsing finishes before any record is touched: a bad or empty reply keeps the current
        // records, while a valid empty array clears them all.
        list = ordered_json::parse(records).get<std::vector<ClassRecord_Net>>();
    } catch (const std::exception& e) {
        pelumo::Log::error(std::string("the records reply is not a list of class records: ") +
                           e.what());
        return;
    }
    UpdateAllClassRecords(list);
}

void DataManager::UpdateClassData(const std::vector<ReadClassData>& list) {
    // A row with a known ID overwrites the old one, so the last duplicate wins. Classes not in the
    // list stay.
    for (const auto& row : list) classDataDic[row.ClassID] = row;
}

// The pointer leads into classDataDic. It stays valid when other rows are added, and a later
// update of the same class shows through it.
const DataManager::ReadClassData* DataManager::GetClassData(int classID) const {
    auto it = classDataDic.find(classID);
    if (it == classDataDic.end()) {
        pelumo::Log::warn("没有找到课程数据" + std::to_string(classID));
        return nullptr;
    }
    return &it->second;
}

void DataManager::UpdateAllClassRecords(const std::vector<ClassRecord_Net>& list) {
    // The lists are emptied but their map entries stay, so list pointers handed out earlier remain
    // valid. Holders of an old record keep that object, which no longer belongs to any list.
    for (auto& [type, records] : classInfoDic) records.clear();
    for (const auto& net : list) {
        auto info = std::make_shared<ReadClassInfo>();
        info->ClassID = net.ClassID;
        info->StudyStatus = net.StudyStatus;
        info->StudyCount = net.StudyCount;
        // A failure here concerns the chapters alone: the record goes on with a null ChapterList
        // and its server status.
        try {
            // An empty text is a record without chapters.
            const auto chapters = net.ChaptersJsonStr.empty()
                                      ? ordered_json(nullptr)
                                      : ordered_json::parse(net.ChaptersJsonStr);
            if (!chapters.is_null())
                info->ChapterList = chapters.get<std::vector<Data::ChapterRecord_Net>>();
        } catch (const std::exception& e) {
            pelumo::Log::error("the chapters of class " + std::to_string(net.ClassID) +
                               " are not a chapter list: " + e.what());
        }
        if (auto local = GetLocalClassInfo(net.ClassID)) {
            // The further status wins: server 1 and device 3 give 3.
            info->StudyStatus = std::max(info->StudyStatus, local->StudyStatus);
            if (info->ChapterList && local->ChapterList) {
                auto& mine = *info->ChapterList;
                const auto& stored = *local->ChapterList;
                // Chapters are paired by position up to the shorter list, so with four on the
                // server and three on the device the fourth keeps its server values. Stars and
                // status take the higher value, type and step the device's. Server stars 3, status
                // 1, step 5 with device stars 1, status 2, step 0 become 3, 2 and 0.
                for (std::size_t j = 0; j < std::min(mine.size(), stored.size()); ++j) {
                    mine[j].StarNum = std::max(mine[j].StarNum, stored[j].StarNum);
                    mine[j].Status = std::max(mine[j].Status, stored[j].Status);
                    mine[j].ChType = stored[j].ChType;
                    mine[j].StepIndex = stored[j].StepIndex;
                }
            }
        }
        // The server record does not carry the class type, so the table row supplies it.
        const ReadClassData* data = GetClassData(net.ClassID);
        if (!data)
            continue;
        classInfoDic[data->ClassType].push_back(std::move(info));
    }
}

// Finds the type through the table, then scans that type's list. If an ID occurs twice, the first
// record is returned. A class missing from the table is already logged by GetClassData.
std::shared_ptr<DataManager::ReadClassInfo> DataManager::GetClassInfo(int classID) const {
    const ReadClassData* data = GetClassData(classID);
    if (!data)
        return nullptr;
    auto it = classInfoDic.find(data->ClassType);
    if (it != classInfoDic.end()) {
        for (const auto& info : it->second) {
            if (info->ClassID == classID)
                return info;
        }
    }
    pelumo::Log::warn("没有找到课程信息" + std::to_string(classID));
    return nullptr;
}

std::shared_ptr<DataManager::ReadClassInfo> DataManager::GetLocalClassInfo(int classID) const {
    const std::string key = Data::StoredKeys::ClassInfo(classID);
    const std::string text = GetLocalPrefs(key);
    if (text.empty()) {
        pelumo::StoredSettings* settings = Settings();
        // GetLocalPrefs returns "" for both an absent and an empty entry. The has test tells them
        // apart, so a class never stored on this device is not logged as an error.
        if (settings && settings->has(key))
            pelumo::Log::error("the stored record " + key +
                               " is not a class record (it is empty), it is ignored");
        return nullptr;
    }
    try {
        auto info = std::make_shared<ReadClassInfo>(ordered_json::parse(text).get<ReadClassInfo>());
        return info;
    } catch (const std::exception& e) {
        pelumo::Log::error("the stored record " + key +
                           " is not a class record, it is ignored: " + e.what());
        return nullptr;
    }
}

void DataManager::StoreRecord(const ReadClassInfo& info) {
    SetLocalPrefs(Data::StoredKeys::ClassInfo(info.ClassID), ordered_json(info).dump());
}

bool DataManager::SaveLocalClassInfo(int classID) {
    std::shared_ptr<ReadClassInfo> info = GetClassInfo(classID);
    if (!info) {
        pelumo::Log::error("不可能出现的情况，课程信息不存在，调试专用");
        return false;
    }
    // The completion step runs once per record, because a record already marked complete skips it
    // and is simply stored. For example, when the last chapter of class 7 reaches status 2, class
    // 7 goes to 3 and a locked class 8 goes to 1, and both are stored.
    if (info->StudyStatus != Data::StudyStatus::Complete && info->CheckAllChapterComplete()) {
        info->StudyStatus = Data::StudyStatus::Complete;
        // The next ID may have no record, and then nothing is unlocked. Only a locked class is
        // raised, so one already started is not set back.
        if (auto next = GetClassInfo(classID + 1);
            next && next->StudyStatus == Data::StudyStatus::Locked) {
            next->StudyStatus = Data::StudyStatus::Unlocked;
            StoreRecord(*next);
        }
    }
    // Stored after the status change, so the device's copy includes the completion.
    StoreRecord(*info);
    return true;
}

// The status sent is at least Started: 1 with unfinished chapters goes out as 2, and finished
// chapters give 3. A record already at 3 stays at 3 whatever its chapters say. UserID is left
// empty here.
DataManager::ClassRecord_Net DataManager::BuildNetRecord(const ReadClassInfo& info) {
    ClassRecord_Net net;
    net.ClassID = info.ClassID;
    net.StudyCount = info.StudyCount;
    net.StudyStatus =
        std::max(info.StudyStatus, info.CheckAllChapterComplete() ? Data::StudyStatus::Complete
                                                                  : Data::StudyStatus::Started);
    net.ChaptersJsonStr = Data::ChaptersToJson(info.ChapterList);
    return net;
}

void DataManager::TryToUpdateNetClassRecord(int classID) {
    std::shared_ptr<ReadClassInfo> info = GetClassInfo(classID);
    if (!info) {
        pelumo::Log::error("没有课程的信息，检查");
        return;
    }
    // Counted before the record is built, so the upload includes this visit. The count changes in
    // the shared record, and nothing is written to the device here.
    ++info->StudyCount;
    ClassRecord_Net net = BuildNetRecord(*info);
    // A failed upload is only logged; the record is not queued for another try.
    NetManager::instance()->UpdateClassRecord(std::move(net), [classID](bool ok) {
        if (!ok) pelumo::Log::error("上传课程数据：" + std::to_string(classID) + "失败");
    });
}

// Null for a type that has had no record. Otherwise the pointer leads to the live list, whose
// content is replaced by the next UpdateAllClassRecords.
const std::vector<std::shared_ptr<DataManager::ReadClassInfo>>*
DataManager::GetClassInfoListByClassType(int classType) const {
    auto it = classInfoDic.find(classType);
    return it == classInfoDic.end() ? nullptr : &it->second;
}

// Picks the last class that is not locked: statuses 3, 2, 0, 0 give index 1. When all are locked,
// the first is unlocked in memory and 0 is returned; 0 is also the answer for a type without
// records.
int DataManager::GetCurrentStudyClassIndex(int classType) {
    auto it = classInfoDic.find(classType);
    if (it == classInfoDic.end() || it->second.empty())
        return 0;
    const auto& list = it->second;
    // The test comes before the decrement, so the unsigned index visits 0 and the loop still ends.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i]->StudyStatus > 0)
            return static_cast<int>(i);
    }
    list.front()->StudyStatus = Data::StudyStatus::Unlocked;
    return 0;
}

bool DataManager::IsPrivateConfirm() const {
    // Only the exact text "true" counts as consent, so an absent key means no.
    return GetLocalPrefs(Prefix + "PrivateStatus") == "true";
}

void DataManager::SetPrivateConfirm(bool agreed) {
    // Refusal passes an empty value, which makes SetLocalPrefs delete the key.
    SetLocalPrefs(Prefix + "PrivateStatus", agreed ? "true" : "");
}

}  // namespace Hotfix::Manager
