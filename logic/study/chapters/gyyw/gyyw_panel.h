// `GyywPanel` ("GYYW"): the panel of chapter kind 8, the shared narrated panel with its
// voice button at "Content/Explain/VoicePos".
#pragma once

#include <string>

#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class GyywPanel : public NarratedPanel {
public:
    explicit GyywPanel(std::string url);
};

}  // namespace Hotfix::UI
