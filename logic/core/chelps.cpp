/*
 * Turns a bar-separated string into its pieces by handing it to the shared splitter.
 */
#include "logic/core/chelps.h"

#include "logic/core/utools.h"

namespace Hotfix::Manager {

std::optional<std::vector<std::string>> CHelps::GetPaths(std::string_view path) {
    return Tool::UTools::GetSplitStringList(path, '|');
}

}  // namespace Hotfix::Manager
