// Class records and containers: the class table rows, the records list the logic server sends
// (with each record's chapter list inside a string), a class record kept in the stored settings,
// and the fields of class and chapter containers, read as the data manager and the class launch
// read them (a reading that fails is caught and logged there, as here).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "logic/data/class_containers.h"
#include "logic/data/class_records.h"

using namespace Hotfix::Data;
using nlohmann::ordered_json;

namespace {

void read_records(const std::string& text) {
    try {
        auto list = ordered_json::parse(text).get<std::vector<ClassRecord_Net>>();
        for (const auto& net : list) {
            try {
                if (net.ChaptersJsonStr.empty())
                    continue;
                auto chapters = ordered_json::parse(net.ChaptersJsonStr);
                if (!chapters.is_null())
                    (void)chapters.get<std::vector<ChapterRecord_Net>>();
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

void read_stored_record(const std::string& text) {
    try {
        auto info = ordered_json::parse(text).get<ReadClassInfo>();
        (void)info.CheckAllChapterComplete();
        (void)ordered_json(info).dump();
        (void)info.FitChaptersToContainers({1, 2, 3, 4});
        (void)ChaptersToJson(info.ChapterList);
    } catch (const std::exception&) {
    }
}

void read_class_table(const std::string& text) {
    try {
        for (const auto& row : ordered_json::parse(text).get<std::vector<ReadClassData>>())
            (void)ordered_json(row).dump();
    } catch (const std::exception&) {
    }
}

void read_containers(const std::string& text) {
    auto fields = nlohmann::json::parse(text, nullptr, false);
    if (fields.is_discarded())
        return;
    const pelumo::DataAsset info("fuzz", "ClassInfoContainer", fields);
    (void)ClassInfoContainer::FromDataAsset(info);
    const pelumo::DataAsset chapter("fuzz", "ClassResContainer", fields);
    (void)ClassResContainer::FromDataAsset(chapter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    read_records(text);
    read_stored_record(text);
    read_class_table(text);
    read_containers(text);
    return 0;
}
