#include "logic/study/chapters/rshz/rshz_data.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, RshzChData& d) {
    auto read = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end() && !it->is_null())
            it->get_to(field);
    };
    read("Index", d.Index);
    read("PicA", d.PicA);
    read("PicB", d.PicB);
    read("VoiceA", d.VoiceA);
    read("VoiceB", d.VoiceB);
    read("VideoPath", d.VideoPath);
}

std::vector<RshzChData> ParseRshzSteps(const std::string& text) {
    return nlohmann::json::parse(text).get<std::vector<RshzChData>>();
}

}  // namespace Hotfix::Data
