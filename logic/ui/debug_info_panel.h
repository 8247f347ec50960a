// `DebugInfoPanel`: the hidden diagnostics panel ("DebugInfo", popup layer) showing the code
// version string in its text "Version".
#pragma once

#include <string>

#include "engine/ui/text.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class DebugInfoPanel : public UIPanel {
public:
    explicit DebugInfoPanel(std::string url) : UIPanel(std::move(url)) {}

    void GetChild() override;
    void UpdateVersionInfo(const std::string& info);

    static constexpr const char* kVersion = "Version";

private:
    pelumo::Ref<pelumo::Text> VersionInfo;
};

}  // namespace Hotfix::UI
