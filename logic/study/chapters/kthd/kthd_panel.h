// `KthdPanel` ("KTHD"): the panel of chapter kind 10, the shared narrated panel with its
// voice button at "Content/VoicePos".
#pragma once

#include <string>

#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class KthdPanel : public NarratedPanel {
public:
    explicit KthdPanel(std::string url);
};

}  // namespace Hotfix::UI
