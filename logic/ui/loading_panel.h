// `LoadingPanel`: the progress overlay shown while a scene loads: a bar (a scroll bar whose handle
// size is the progress) and the percentage as text. Kept across scene loads, on the loading layer.
#pragma once

#include "engine/ui/scroll_bar.h"
#include "engine/ui/text.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class LoadingPanel : public UIPanel {
public:
    explicit LoadingPanel(std::string url) : UIPanel(std::move(url)) {}

    void GetChild() override;
    // Shows the panel on top of its layer with the progress at 0.
    void Show() override;
    // `value` 0..1: the bar's handle size, and the whole percent as "{0}%" (0.999 shows 99%).
    void SetProgress(float value);

    static constexpr const char* kProgressBar = "ProgressBar";
    static constexpr const char* kProgressText = "ProgressText";

private:
    pelumo::Ref<pelumo::ScrollBar> m_progressBar;
    pelumo::Ref<pelumo::Text> m_progressText;
};

}  // namespace Hotfix::UI
