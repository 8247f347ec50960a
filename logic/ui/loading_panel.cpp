/*
 * Finds the bar and the text in the panel's copy and writes one progress value to both, skipping
 * either one that is missing.
 */
#include "logic/ui/loading_panel.h"

#include <cmath>

namespace Hotfix::UI {

void LoadingPanel::GetChild() {
    UIPanel::GetChild();
    m_progressBar = pelumo::make_ref(Find<pelumo::ScrollBar>(kProgressBar));
    m_progressText = pelumo::make_ref(Find<pelumo::Text>(kProgressText));
}

void LoadingPanel::Show() {
    UIPanel::Show();
    // The panel outlives a scene load, so without this it would reappear with the previous load's
    // value.
    SetProgress(0.0f);
}

void LoadingPanel::SetProgress(float value) {
    if (m_progressBar)
        m_progressBar->set_size(value);
    if (m_progressText) {
        // The whole percent, truncated; computed in double so 0.29f still shows 29%.
        const double percent = std::trunc(static_cast<double>(value) * 100.0 + 1e-6);
        m_progressText->set_text(std::to_string(static_cast<int>(percent)) + "%");
    }
}

}  // namespace Hotfix::UI
