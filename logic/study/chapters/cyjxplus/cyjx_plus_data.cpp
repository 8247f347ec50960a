#include "logic/study/chapters/cyjxplus/cyjx_plus_data.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, CyjxPlusData& d) {
    auto read = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end() && !it->is_null())
            it->get_to(field);
    };
    read("Index", d.Index);
    read("Pic", d.Pic);
    read("Video", d.Video);
    read("Explain", d.Explain);
    read("AlignType", d.AlignType);
    read("AlignParams", d.AlignParams);
}

std::vector<CyjxPlusData> ParseCyjxPlusSteps(const std::string& text) {
    return nlohmann::json::parse(text).get<std::vector<CyjxPlusData>>();
}

}  // namespace Hotfix::Data
