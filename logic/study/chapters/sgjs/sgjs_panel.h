// `SgjsPanel` ("SGJS"): the panel of chapter kind 9, the shared narrated panel whose narration
// starts as soon as its clips are set, and whose short explanations are aligned by their length:
// centred below 13 characters, justified from 13 on (colour tags counted).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class SgjsPanel : public NarratedPanel {
public:
    static constexpr std::size_t kJustifyFrom = 13;

    explicit SgjsPanel(std::string url);

    void SetVoiceInfos(const std::optional<std::vector<std::string>>& voices) override;
    void SetExplain(const std::string& text) override;
    void ClickVoice() override { OnClickVoice(); }
    void OnClickVoice();
};

}  // namespace Hotfix::UI
