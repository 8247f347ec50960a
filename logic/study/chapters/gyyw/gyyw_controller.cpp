/*
 * Shows a step by passing its picture, narration and explanation to the shared ShowNarration.
 */
#include "logic/study/chapters/gyyw/gyyw_controller.h"

namespace Hotfix::Manager {

void GyywController::ShowContent(const Data::GyywData& data) {
    if (UI::GyywPanel* panel = GetPanel())
        ShowNarration(*panel, data.Pic, data.Voice, data.Explain);
}

}  // namespace Hotfix::Manager
