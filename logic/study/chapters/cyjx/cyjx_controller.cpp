/*
 * Shows one word step on the panel, or nothing without a panel; the voice list is set before
 * PlayVoices starts the narration.
 */
#include "logic/study/chapters/cyjx/cyjx_controller.h"

namespace Hotfix::Manager {

void CyjxController::ShowContent(const Data::CyjxData& data) {
    UI::CyjxPanel* panel = GetPanel();
    if (!panel)
        return;
    panel->UpdatePic(data.Pic);
    panel->SetWords(data.Word, data.AlignType, data.AlignParams);
    panel->SetVoiceInfos(CHelps::GetPaths(data.Voice));
    panel->PlayVoices();
    panel->SetExplain(data.Explain);
}

}  // namespace Hotfix::Manager
