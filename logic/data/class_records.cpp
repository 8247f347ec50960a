/*
 * Converts the course records to and from JSON and holds two operations on a class's chapter list.
 * The to_json and from_json overloads are found by the JSON library through argument lookup, so
 * converting a vector of records calls them for each element. Keys are spelled out in both
 * directions and have to stay in step. Errors leave as exceptions, and the conversions log nothing
 * themselves.
 */
#include "logic/data/class_records.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "logic/core/json_field.h"

namespace Hotfix::Data {

namespace {

// Rejects null, arrays and plain values before any field is read. Without it, a text such as
// "null" could pass as a record of defaults.
void RequireObject(const ordered_json& j, const char* record) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a ") + record + " must be a JSON object");
}

template <class T>
void read(const ordered_json& j, const char* key, T& out) {
    Tool::ReadField(j, key, out);
}

}  // namespace

bool ReadClassInfo::CheckAllChapterComplete() const {
    // A null list is tested apart because all_of is true for an empty range.
    if (!ChapterList)
        return false;
    return std::all_of(ChapterList->begin(), ChapterList->end(), [](const ChapterRecord_Net& c) {
        return c.Status == ChapterStatus::Complete;
    });
}

// For example, three stored chapters against the types {1, 4} become two fresh records with ChType
// 1 and 4, and the old stars, statuses and steps are dropped. With equal lengths only ChType
// changes and the progress stays.
bool ReadClassInfo::FitChaptersToContainers(const std::vector<int>& chapterTypes) {
    bool replaced = false;
    // A null list is replaced even when there are no types, so the list can be dereferenced from
    // here on.
    if (!ChapterList || ChapterList->size() != chapterTypes.size()) {
        pelumo::Log::error("章节资源的数量和数据的量不一致，目前是用资源优先方式");
        ChapterList = std::vector<ChapterRecord_Net>(chapterTypes.size());
        replaced = true;
    }
    for (std::size_t i = 0; i < chapterTypes.size(); ++i)
        (*ChapterList)[i].ChType = chapterTypes[i];
    return replaced;
}

void to_json(ordered_json& j, const ReadClassData& r) {
    // Each inner pair starts with a string, so the library builds an object from them, and
    // ordered_json keeps the keys in this order.
    j = ordered_json{{"ClassID", r.ClassID},       {"ClassType", r.ClassType},
                     {"ClassIndex", r.ClassIndex}, {"ClassPicPath", r.ClassPicPath},
                     {"CoverPath", r.CoverPath},   {"TitlePath", r.TitlePath},
                     {"Title", r.Title},           {"Des", r.Des},
                     {"ChResName", r.ChResName},   {"VoicePath", r.VoicePath}};
}

void from_json(const ordered_json& j, ReadClassData& r) {
    RequireObject(j, "class table row");
    read(j, "ClassID", r.ClassID);
    read(j, "ClassType", r.ClassType);
    read(j, "ClassIndex", r.ClassIndex);
    read(j, "ClassPicPath", r.ClassPicPath);
    read(j, "CoverPath", r.CoverPath);
    read(j, "TitlePath", r.TitlePath);
    read(j, "Title", r.Title);
    read(j, "Des", r.Des);
    read(j, "ChResName", r.ChResName);
    read(j, "VoicePath", r.VoicePath);
}

void to_json(ordered_json& j, const ChapterRecord_Net& r) {
    j = ordered_json{{"ChType", r.ChType},
                     {"StarNum", r.StarNum},
                     {"Status", r.Status},
                     {"StepIndex", r.StepIndex}};
}

void from_json(const ordered_json& j, ChapterRecord_Net& r) {
    RequireObject(j, "chapter record");
    read(j, "ChType", r.ChType);
    read(j, "StarNum", r.StarNum);
    read(j, "Status", r.Status);
    read(j, "StepIndex", r.StepIndex);
}

void to_json(ordered_json& j, const ReadClassInfo& r) {
    j = ordered_json::object();
    j["ClassID"] = r.ClassID;
    j["ResStatus"] = r.ResStatus;
    j["StudyStatus"] = r.StudyStatus;
    j["StudyCount"] = r.StudyCount;
    // An absent list is written as an explicit null, which from_json reads back as absent; an
    // empty list stays an empty array.
    j["ChapterList"] = r.ChapterList ? ordered_json(*r.ChapterList) : ordered_json(nullptr);
}

void from_json(const ordered_json& j, ReadClassInfo& r) {
    RequireObject(j, "class record");
    read(j, "ClassID", r.ClassID);
    read(j, "ResStatus", r.ResStatus);
    read(j, "StudyStatus", r.StudyStatus);
    read(j, "StudyCount", r.StudyCount);
    auto it = j.find("ChapterList");
    // A missing or null key leaves ChapterList as it was, which is absent in a fresh record. Any
    // other value that is not an array throws.
    if (it != j.end() && !it->is_null())
        r.ChapterList = it->get<std::vector<ChapterRecord_Net>>();
}

void to_json(ordered_json& j, const ClassRecord_Net& r) {
    // ChaptersJsonStr is itself JSON text and goes out as a string value, so the receiver has to
    // parse it a second time.
    j = ordered_json{{"UserID", r.UserID},
                     {"ClassID", r.ClassID},
                     {"StudyStatus", r.StudyStatus},
                     {"StudyCount", r.StudyCount},
                     {"ChaptersJsonStr", r.ChaptersJsonStr}};
}

void from_json(const ordered_json& j, ClassRecord_Net& r) {
    RequireObject(j, "server class record");
    read(j, "UserID", r.UserID);
    read(j, "ClassID", r.ClassID);
    read(j, "StudyStatus", r.StudyStatus);
    read(j, "StudyCount", r.StudyCount);
    read(j, "ChaptersJsonStr", r.ChaptersJsonStr);
}

// One chapter of type 3 with 2 stars, status 2 and step 0 gives
// [{"ChType":3,"StarNum":2,"Status":2,"StepIndex":0}].
std::string ChaptersToJson(const std::optional<std::vector<ChapterRecord_Net>>& chapters) {
    return chapters ? ordered_json(*chapters).dump() : std::string("null");
}

}  // namespace Hotfix::Data
