/*
 * Sets up the shared narrated panel, with scrolling timed by the narration.
 */
#include "logic/study/chapters/gyyw/gyyw_panel.h"

namespace Hotfix::UI {

GyywPanel::GyywPanel(std::string url)
    : NarratedPanel(std::move(url), {kExplainLimit, 0.0f, "Explain/VoicePos"}) {}

}  // namespace Hotfix::UI
