// `JyljPanel` ("JYLJ"): the panel of chapter kind 7, the shared narrated panel with its
// voice button at "Content/VoicePos".
#pragma once

#include <string>

#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class JyljPanel : public NarratedPanel {
public:
    explicit JyljPanel(std::string url);
};

}  // namespace Hotfix::UI
