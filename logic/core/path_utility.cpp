#include "logic/core/path_utility.h"

namespace Tool {

std::string PathUtility::WebRequstPersisitentPath(const std::string& persistentDataPath,
                                                  pelumo::PlatformKind kind) {
    switch (kind) {
        case pelumo::PlatformKind::Android:
            return "jar:file://" + persistentDataPath;
        case pelumo::PlatformKind::IOS:
            return "file://" + persistentDataPath;
        default:
            return persistentDataPath;
    }
}

std::string PathUtility::AndroidChannel(pelumo::PlatformKind kind) {
    return kind == pelumo::PlatformKind::Android ? "zeze" : "wyx";
}

}  // namespace Tool
