/*
 * Sets up the shared narrated panel with its default options.
 */
#include "logic/study/chapters/kthd/kthd_panel.h"

namespace Hotfix::UI {

KthdPanel::KthdPanel(std::string url) : NarratedPanel(std::move(url), {}) {}

}  // namespace Hotfix::UI
