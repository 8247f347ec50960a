// `GyywController`: the narrated pictures of code 8 (panel "GYYW"): as code 7, with the voice
// button inside the explanation. The records' `AlignType` and `AlignParams` are read but not used.
#pragma once

#include <string>

#include "logic/study/chapters/gyyw/gyyw_data.h"
#include "logic/study/chapters/gyyw/gyyw_panel.h"
#include "logic/study/chapters/narrated/narrated_controller.h"

namespace Hotfix::Manager {

class GyywController : public NarratedController<Data::GyywData, UI::GyywPanel> {
public:
    static constexpr const char* kStartSound = "3007";

    void ShowContent(const Data::GyywData& data) override;

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "GYYW"; }
};

}  // namespace Hotfix::Manager
