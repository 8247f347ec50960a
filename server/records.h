// Study records: one record per user and class, as the app sends it after leaving a class, and
// the record list the app reads when the reading hall opens (one record per class of the class
// table; a class the user never opened comes as a locked record with no chapters).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/class_table.h"
#include "server/clock.h"
#include "server/storage.h"

namespace pelumo::server {

struct ClassRecord {
    std::string UserID;  // the user's phone number
    int ClassID = 0;
    int StudyStatus = 0;
    int StudyCount = 0;
    std::string ChaptersJsonStr = "[]";
};

class Records {
public:
    Records(Storage& storage, const ClassTable& table, Clock clock)
        : storage_(storage), table_(table), clock_(std::move(clock)) {}

    // One record per class of the table, in the table's order; `phone` fills `UserID`.
    std::vector<ClassRecord> list(std::int64_t uid, const std::string& phone);
    // Stores the record for `uid`, replacing the earlier one of the same class. The caller has
    // checked the user; the class must be in the table (false otherwise).
    bool store(std::int64_t uid, const ClassRecord& record);

private:
    Storage& storage_;
    const ClassTable& table_;
    Clock clock_;
};

}  // namespace pelumo::server
