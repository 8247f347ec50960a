// The course records: a row of the class table (`ReadClassData`), the child's progress in a
// class (`ReadClassInfo`) and in a chapter (`ChapterRecord_Net`), and a class's progress as the
// server exchanges it (`ClassRecord_Net`). Each maps one to one to a JSON object whose keys are
// the field names; a class record is written in its field order. Reading is lenient about absent
// keys (they keep their defaults) and strict about types (a wrong type throws a json error, which
// the callers catch and log).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

using ordered_json = nlohmann::ordered_json;

// Chapter `Status` values; class `StudyStatus` values.
namespace ChapterStatus {
constexpr int Locked = 0, Unlocked = 1, Complete = 2;
}
namespace StudyStatus {
constexpr int Locked = 0, Unlocked = 1, Started = 2, Complete = 3;
}
// `ReadClassInfo::ResStatus` values (in memory only).
namespace ResStatus {
constexpr int NotOnDevice = 0, Ready = 1, Downloading = 2;
}

struct ReadClassData {
    int ClassID = 0;
    int ClassType = 0;
    int ClassIndex = 0;
    std::string ClassPicPath;
    std::string CoverPath;
    std::string TitlePath;
    std::string Title;
    std::string Des;
    std::string ChResName;
    std::string VoicePath;
};

struct ChapterRecord_Net {
    int ChType = 0;
    int StarNum = 0;
    int Status = 0;
    int StepIndex = 0;
    bool operator==(const ChapterRecord_Net&) const = default;
};

struct ReadClassInfo {
    int ClassID = 0;
    int ResStatus = 0;
    int StudyStatus = 0;
    int StudyCount = 0;
    // Absent (null) is not the same as empty: an empty list counts as complete.
    std::optional<std::vector<ChapterRecord_Net>> ChapterList;

    // False for a null list; otherwise whether every chapter's Status is 2.
    bool CheckAllChapterComplete() const;
    // Makes the chapter list match the class's chapter containers, whose kind codes are
    // `chapterTypes` in chapter order: a list of another length is replaced by fresh records
    // (the resources win, with a log line); then every record takes its container's ChType.
    // True when the list was replaced.
    bool FitChaptersToContainers(const std::vector<int>& chapterTypes);
};

struct ClassRecord_Net {
    std::string UserID;
    int ClassID = 0;
    int StudyStatus = 0;
    int StudyCount = 0;
    std::string ChaptersJsonStr;
};

void to_json(ordered_json& j, const ReadClassData& r);
void from_json(const ordered_json& j, ReadClassData& r);
void to_json(ordered_json& j, const ChapterRecord_Net& r);
void from_json(const ordered_json& j, ChapterRecord_Net& r);
void to_json(ordered_json& j, const ReadClassInfo& r);
void from_json(const ordered_json& j, ReadClassInfo& r);
void to_json(ordered_json& j, const ClassRecord_Net& r);
void from_json(const ordered_json& j, ClassRecord_Net& r);

// The JSON text of a chapter list (an array; "null" for an absent list).
std::string ChaptersToJson(const std::optional<std::vector<ChapterRecord_Net>>& chapters);

}  // namespace Hotfix::Data
