// `JyljController`: the narrated pictures (code 7, panel "JYLJ"): each step shows its picture,
// plays its narration and shows its explanation, scrolling a long one along with the narration.
#pragma once

#include <string>

#include "logic/study/chapters/jylj/jylj_data.h"
#include "logic/study/chapters/jylj/jylj_panel.h"
#include "logic/study/chapters/narrated/narrated_controller.h"

namespace Hotfix::Manager {

class JyljController : public NarratedController<Data::JyljData, UI::JyljPanel> {
public:
    static constexpr const char* kStartSound = "3008";

    void ShowContent(const Data::JyljData& data) override;

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "JYLJ"; }
};

}  // namespace Hotfix::Manager
