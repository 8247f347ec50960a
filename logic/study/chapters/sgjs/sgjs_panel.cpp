/*
 * Starts the narration as soon as a step's clips are set, and aligns short explanations by length:
 * justified from kJustifyFrom characters on, centred below that.
 */
#include "logic/study/chapters/sgjs/sgjs_panel.h"

#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::UI {

SgjsPanel::SgjsPanel(std::string url) : NarratedPanel(std::move(url), {}) {}

void SgjsPanel::SetVoiceInfos(const std::optional<std::vector<std::string>>& voices) {
    NarratedPanel::SetVoiceInfos(voices);
    PlayVoices();
}

void SgjsPanel::SetExplain(const std::string& text) {
    NarratedPanel::SetExplain(text);
    // Text that scrolls is left as the base class set it; only the short text is aligned here.
    if (ExplainScrolls())
        return;
    if (pelumo::Text* t = ShortText())
        t->set_alignment(Data::SplitCharacters(text).size() >= kJustifyFrom
                             ? pelumo::Text::Alignment::Justified
                             : pelumo::Text::Alignment::Center);
}

void SgjsPanel::OnClickVoice() {
    SetExplain(cacheContentStr);
    PlayVoices();
}

}  // namespace Hotfix::UI
