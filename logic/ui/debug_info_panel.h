// `DebugInfoPanel`: the hidden diagnostics panel ("DebugInfo", popup layer) showing the code
// version string in its text "Version". Its button "SampleBtn" leaves the app's screens for the
// sample scenes (the scene loader of "SampleScene").
#pragma once

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class DebugInfoPanel : public UIPanel {
public:
    explicit DebugInfoPanel(std::string url) : UIPanel(std::move(url)) {}

    void GetChild() override;
    void Init() override;
    void UpdateVersionInfo(const std::string& info);
    void OnSampleClick();

    static constexpr const char* kVersion = "Version";
    static constexpr const char* kSampleButton = "SampleBtn";

private:
    pelumo::Ref<pelumo::Text> VersionInfo;
    pelumo::Ref<pelumo::Button> m_sampleBtn;
};

}  // namespace Hotfix::UI
