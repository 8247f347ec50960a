// `CHelps`: splitting the multi-path strings of the course data, where a list inside one string
// field is separated by "|".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hotfix::Manager {

class CHelps {
public:
    // None for an empty string; otherwise every piece between the bars, in order, empty pieces
    // included ("a||b" gives "a", "", "b").
    static std::optional<std::vector<std::string>> GetPaths(std::string_view path);
};

}  // namespace Hotfix::Manager
