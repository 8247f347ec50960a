/*
 * Joins the class table with a user's stored rows. Listing walks the table and fills in what
 * storage has; storing turns away a class outside the table before anything is written.
 */
#include "server/records.h"

#include <unordered_map>

namespace pelumo::server {

std::vector<ClassRecord> Records::list(std::int64_t uid, const std::string& phone) {
    std::unordered_map<int, StoredRecord> stored;
    for (auto& record : storage_.records(uid)) {
        int class_id = record.class_id;
        stored.emplace(class_id, std::move(record));
    }
    std::vector<ClassRecord> out;
    out.reserve(table_.class_ids.size());
    // The table drives the loop, so a stored row whose class is no longer in the table is left out
    // of the list.
    for (int class_id : table_.class_ids) {
        ClassRecord record;
        if (auto it = stored.find(class_id); it != stored.end()) {
            record.StudyStatus = it->second.study_status;
            record.StudyCount = it->second.study_count;
            record.ChaptersJsonStr = std::move(it->second.chapters_json);
        }
        // Set for classes without a stored row too; those keep status 0, count 0 and chapters
        // "[]".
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
    storage_.put_record(
        uid, {record.ClassID, record.StudyStatus, record.StudyCount, record.ChaptersJsonStr},
        clock_());
    return true;
}

}  // namespace pelumo::server
