// `DataManager`: what the logic knows about classes and the child's progress. At Start it loads
// the class table (the text asset "ClassTable") and broadcasts event 1 with 0. It rebuilds the
// study records from the server's list each time the reading hall opens, merging each with the
// device's copy (stored as "<ClassID>_info"), saves a record whenever its progress changes
// (completing a class unlocks the class with the next ID), and starts the upload of a record when
// the child leaves a class. It also holds the hall's current selection, the consent flag and two
// small operations over the stored settings.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/core/manager_base.h"
#include "logic/data/class_records.h"
#include "logic/data/stored_keys.h"

namespace pelumo {
class StoredSettings;
}

namespace Hotfix::Manager {

class DataManager : public ManagerBase<DataManager> {
public:
    using ReadClassData = Data::ReadClassData;
    using ReadClassInfo = Data::ReadClassInfo;
    using ClassRecord_Net = Data::ClassRecord_Net;

    DataManager() = default;
    // Requests the class table.
    void Start() override;

    // The stored string, "" when absent (or when no stored settings are open).
    std::string GetLocalPrefs(const std::string& key) const;
    // Stores `value` and writes the store to disk, or deletes the key when `value` is empty.
    void SetLocalPrefs(const std::string& key, const std::string& value);

    // Parses a class table (a JSON array of rows) into classDataDic and broadcasts event 1 with 0;
    // a table that does not parse logs "加载静态数据异常" with the error and broadcasts nothing.
    void LoadClassTable(const std::string& jsonText);
    // Rebuilds the study records from the server's record list (JSON text).
    void UpdateUserRecordsByNet(const std::string& records);
    void UpdateClassData(const std::vector<ReadClassData>& list);
    const ReadClassData* GetClassData(int classID) const;
    void UpdateAllClassRecords(const std::vector<ClassRecord_Net>& list);
    std::shared_ptr<ReadClassInfo> GetClassInfo(int classID) const;
    std::shared_ptr<ReadClassInfo> GetPreClassInfo(int classID) const {
        return GetClassInfo(classID - 1);
    }
    // The device's copy of the record; null when absent, empty or not a record (logged).
    std::shared_ptr<ReadClassInfo> GetLocalClassInfo(int classID) const;
    // Stores the record (marking it complete and unlocking the next class when every chapter
    // is complete); false when the class has no record.
    bool SaveLocalClassInfo(int classID);
    // Counts the visit and sends the record to the server.
    void TryToUpdateNetClassRecord(int classID);
    // The upload request TryToUpdateNetClassRecord builds (the API client sends it).
    static ClassRecord_Net BuildNetRecord(const ReadClassInfo& info);
    const std::vector<std::shared_ptr<ReadClassInfo>>* GetClassInfoListByClassType(
        int classType) const;
    int GetCurrentStudyClassIndex(int classType);
    bool IsPrivateConfirm() const;
    void SetPrivateConfirm(bool agreed);

    std::string classTablePath = "ClassTable";
    std::string Prefix = "PeLumo_";
    std::map<int, ReadClassData> classDataDic;
    std::map<int, std::vector<std::shared_ptr<ReadClassInfo>>> classInfoDic;
    int curStudyType = -1;
    int curStudyIndex = 0;

private:
    static pelumo::StoredSettings* Settings();
    void StoreRecord(const ReadClassInfo& info);
};

}  // namespace Hotfix::Manager
