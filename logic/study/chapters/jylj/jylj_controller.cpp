/*
 * Hands a step's picture, clips and explanation to the shared ShowNarration, if the panel exists.
 */
#include "logic/study/chapters/jylj/jylj_controller.h"

namespace Hotfix::Manager {

void JyljController::ShowContent(const Data::JyljData& data) {
    if (UI::JyljPanel* panel = GetPanel())
        ShowNarration(*panel, data.Pic, data.Voice, data.Explain);
}

}  // namespace Hotfix::Manager
