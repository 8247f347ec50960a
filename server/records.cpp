#include "server/records.h"

#include <unordered_map>

namespace pelumo::server {

std::vector<ClassRecord> Records::list(std::int64_t uid, const std::string& phone) {
    std::unordered_map<int, ClassRecord> stored;
    {
        auto db = pool_.acquire();
        auto rows = db->prepare(
            "SELECT class_id, study_status, study_count, chapters_json FROM class_records "
            "WHERE uid = ?");
        rows.bind(1, uid);
        while (rows.step()) {
            ClassRecord record;
            record.ClassID = static_cast<int>(rows.column_int(0));
            record.StudyStatus = static_cast<int>(rows.column_int(1));
            record.StudyCount = static_cast<int>(rows.column_int(2));
            record.ChaptersJsonStr = rows.column_text(3);
            stored.emplace(record.ClassID, std::move(record));
        }
    }
    std::vector<ClassRecord> out;
    out.reserve(table_.class_ids.size());
    for (int class_id : table_.class_ids) {
        auto it = stored.find(class_id);
        ClassRecord record = it != stored.end() ? std::move(it->second) : ClassRecord{};
        record.ClassID = class_id;
        record.UserID = phone;
        out.push_back(std::move(record));
    }
    return out;
}

bool Records::store(std::int64_t uid, const ClassRecord& record) {
    if (!table_.contains(record.ClassID)) {
        return false;
    }
    auto db = pool_.acquire();
    db->prepare(
          "INSERT INTO class_records (uid, class_id, study_status, study_count, chapters_json, "
          "updated_ms) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(uid, class_id) DO UPDATE SET "
          "study_status = excluded.study_status, study_count = excluded.study_count, "
          "chapters_json = excluded.chapters_json, updated_ms = excluded.updated_ms")
        .bind(1, uid)
        .bind(2, record.ClassID)
        .bind(3, record.StudyStatus)
        .bind(4, record.StudyCount)
        .bind(5, record.ChaptersJsonStr)
        .bind(6, clock_())
        .run();
    return true;
}

}  // namespace pelumo::server
