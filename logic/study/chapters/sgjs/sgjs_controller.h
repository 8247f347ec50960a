// `SgjsController`: the narrated pictures of code 9 (panel "SGJS"): each step shows its picture,
// plays its narration and shows its explanation `Content`, short ones aligned by length.
#pragma once

#include <string>

#include "logic/study/chapters/narrated/narrated_controller.h"
#include "logic/study/chapters/sgjs/sgjs_data.h"
#include "logic/study/chapters/sgjs/sgjs_panel.h"

namespace Hotfix::Manager {

class SgjsController : public NarratedController<Data::SgjsData, UI::SgjsPanel> {
public:
    static constexpr const char* kStartSound = "3006";

    void ShowContent(const Data::SgjsData& data) override;
    // Steps forward, as the forward button does.
    void OnEndVoicePlayed() { PlayerClickForward(); }

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "SGJS"; }
};

}  // namespace Hotfix::Manager
