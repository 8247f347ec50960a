// `KthdController`: the narrated pictures of code 10 (panel "KTHD"): as code 7, with its own start
// sound.
#pragma once

#include <string>

#include "logic/study/chapters/kthd/kthd_data.h"
#include "logic/study/chapters/kthd/kthd_panel.h"
#include "logic/study/chapters/narrated/narrated_controller.h"

namespace Hotfix::Manager {

class KthdController : public NarratedController<Data::KthdData, UI::KthdPanel> {
public:
    static constexpr const char* kStartSound = "3010";

    void ShowContent(const Data::KthdData& data) override;

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "KTHD"; }
};

}  // namespace Hotfix::Manager
