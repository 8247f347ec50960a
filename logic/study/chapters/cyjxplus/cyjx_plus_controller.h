// `CyjxPlusController`: the video kind with an explanation (code 6, panel "CYJXPlus"). A step
// shows its picture and its explanation and plays its video instead of narration; the step has
// finished when the video has played. A step without a video (or whose video cannot be made)
// finishes by itself a moment after its explanation has been shown: at once for a short one,
// once a long one has scrolled through.
#pragma once

#include <string>

#include "logic/study/chapters/cyjxplus/cyjx_plus_data.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_panel.h"
#include "logic/study/chapters/narrated/narrated_controller.h"

namespace Hotfix::Manager {

class CyjxPlusController : public NarratedController<Data::CyjxPlusData, UI::CyjxPlusPanel> {
public:
    static constexpr const char* kStartSound = "3003";
    // Seconds a step without a video waits once its explanation has been shown.
    static constexpr double kNoVideoPause = 2.0;

    void ShowContent(const Data::CyjxPlusData& data) override;

    // Seconds until a step without a video finishes (its explanation shown, then the pause).
    double NoVideoSeconds() const;

protected:
    std::string StartSound() const override { return kStartSound; }
    std::string KindName() const override { return "CYJXPlus"; }
    void StartContent(const std::any& data) override;
    // The step's video stops before the end part shows.
    int CheckResultStar() override;
    void EndChapter() override;

private:
    void CancelNoVideoTimer();

    int m_noVideoKey = -1;
};

}  // namespace Hotfix::Manager
