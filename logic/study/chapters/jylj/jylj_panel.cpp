/*
 * Sets up the shared narrated panel with its default options.
 */
#include "logic/study/chapters/jylj/jylj_panel.h"

namespace Hotfix::UI {

JyljPanel::JyljPanel(std::string url) : NarratedPanel(std::move(url), {}) {}

}  // namespace Hotfix::UI
