// The panel tag: `UIAttribute` registers a panel class with the panel manager under its url,
// with the layer it is shown in (`EUIPanelDepth`) and whether it is kept across scene loads.
#pragma once

#include <cstdint>
#include <string>

#include "logic/core/manager_attribute.h"

namespace Hotfix::UI {

enum class EUIPanelDepth : std::int32_t { Default = 0, Banner = 1, Loading = 2, Popup = 3 };

class UIAttribute : public Hotfix::Manager::ManagerAttribute {
public:
    explicit UIAttribute(std::string url, EUIPanelDepth depth = EUIPanelDepth::Default,
                         bool isDontDestroyOnLoad = false)
        : ManagerAttribute(std::move(url)),
          depth(depth),
          isDontDestroyOnLoad(isDontDestroyOnLoad) {}

    EUIPanelDepth depth;
    bool isDontDestroyOnLoad;
};

}  // namespace Hotfix::UI
