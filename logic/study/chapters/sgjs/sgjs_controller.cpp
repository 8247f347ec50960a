/*
 * Shows a step's picture, starts its narration and then sets its explanation; without a panel it
 * does nothing.
 */
#include "logic/study/chapters/sgjs/sgjs_controller.h"

namespace Hotfix::Manager {

void SgjsController::ShowContent(const Data::SgjsData& data) {
    UI::SgjsPanel* panel = GetPanel();
    if (!panel)
        return;
    panel->UpdatePic(data.Pic);
    panel->SetVoiceInfos(CHelps::GetPaths(data.Voice));  // starts the narration
    panel->SetExplain(data.Content);
}

}  // namespace Hotfix::Manager
