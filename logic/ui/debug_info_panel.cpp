#include "logic/ui/debug_info_panel.h"

namespace Hotfix::UI {

void DebugInfoPanel::GetChild() {
    UIPanel::GetChild();
    VersionInfo = pelumo::make_ref(Find<pelumo::Text>(kVersion));
}

void DebugInfoPanel::UpdateVersionInfo(const std::string& info) {
    if (VersionInfo)
        VersionInfo->set_text(info);
}

}  // namespace Hotfix::UI
