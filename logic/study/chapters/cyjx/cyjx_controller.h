// `CyjxController`: the word in character boxes (code 3, panel "CYJX"): each step shows its
// picture, lays out its word in boxes, plays its narration and shows its explanation.
#pragma once

#include <string>

#include "logic/study/chapters/cyjx/cyjx_data.h"
#include "logic/study/chapters/cyjx/cyjx_panel.h"
#include "logic/study/chapters/narrated/narrated_controller.h"

namespace Hotfix::Manager {

class CyjxController : public NarratedController<Data::CyjxData, UI::CyjxPanel> {
public:
    static constexpr const char* kStartSound = "3003";

    void ShowContent(const Data::CyjxData& data) override;

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "CYJX"; }
};

}  // namespace Hotfix::Manager
