/*
 * Passes each step's picture, clips and explanation on to the shared ShowNarration.
 */
#include "logic/study/chapters/kthd/kthd_controller.h"

namespace Hotfix::Manager {

void KthdController::ShowContent(const Data::KthdData& data) {
    if (UI::KthdPanel* panel = GetPanel())
        ShowNarration(*panel, data.Pic, data.Voice, data.Explain);
}

}  // namespace Hotfix::Manager
