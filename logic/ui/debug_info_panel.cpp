/*
 * Looks up the version text and the sample button in GetChild and wires the button in Init, so
 * GetChild comes first; a missing element is skipped.
 */
#include "logic/ui/debug_info_panel.h"

#include "logic/core/global_define.h"
#include "logic/startup/scene_load_manager.h"

namespace Hotfix::UI {

void DebugInfoPanel::GetChild() {
    UIPanel::GetChild();
    VersionInfo = pelumo::make_ref(Find<pelumo::Text>(kVersion));
    m_sampleBtn = pelumo::make_ref(Find<pelumo::Button>(kSampleButton));
}

void DebugInfoPanel::Init() {
    UIPanel::Init();
    auto self = SelfRef(this);
    if (pelumo::Button* b = m_sampleBtn.get()) {
        // The listener checks its reference on each click, so one arriving after the panel is gone
        // does nothing.
        b->on_click.add_listener([self] {
            if (DebugInfoPanel* p = self.get())
                p->OnSampleClick();
        });
    }
}

void DebugInfoPanel::OnSampleClick() {
    Manager::SceneLoadManager::instance()->LoadScene(GlobalDefine::SAMPLE_SCENE_NAME);
}

void DebugInfoPanel::UpdateVersionInfo(const std::string& info) {
    if (VersionInfo)
        VersionInfo->set_text(info);
}

}  // namespace Hotfix::UI
