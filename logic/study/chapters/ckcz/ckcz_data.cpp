#include "logic/study/chapters/ckcz/ckcz_data.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, CkczData& d) {
    auto read = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end() && !it->is_null())
            it->get_to(field);
    };
    read("Index", d.Index);
    read("Pic", d.Pic);
    read("Type", d.Type);
    read("Content", d.Content);
    read("Video", d.Video);
    read("Voice", d.Voice);
    read("CommonVoiceTip", d.CommonVoiceTip);
}

std::vector<CkczData> ParseCkczSteps(const std::string& text) {
    return nlohmann::json::parse(text).get<std::vector<CkczData>>();
}

}  // namespace Hotfix::Data
