// `PathUtility`: platform paths and the distribution channel. The persistent data folder is the
// platform's (pelumo::Device::data_folder()); the platform kind defaults to this build's.
#pragma once

#include <string>

#include "engine/platform/device.h"

namespace Tool {

class PathUtility {
public:
    // The prefix under which recordings in the data folder are read back as a web request:
    // "jar:file://" + folder on Android, "file://" + folder on iOS, the folder itself elsewhere.
    static std::string WebRequstPersisitentPath(
        const std::string& persistentDataPath,
        pelumo::PlatformKind kind = pelumo::current_platform_kind());
    // "zeze" on Android, otherwise "wyx".
    static std::string AndroidChannel(pelumo::PlatformKind kind = pelumo::current_platform_kind());
};

}  // namespace Tool
