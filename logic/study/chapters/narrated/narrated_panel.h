// `NarratedPanel`: the shared panel of the narrated chapter kinds. Under "Content" a step shows a
// picture "Pic", plays its narration clips as one sequence with the voice button animated (a tap
// on it replays the narration and restarts the explanation), and shows its explanation in
// "Explain": short texts in "Explain/Text", longer ones in the scroll area "Explain/ScrollTxt"
// (text "Viewport/Content/Text"), which scrolls by itself to the end over the narration's length
// or over a fixed time. The colour tags of the content do not count toward the length. The
// decorative skeleton "Huli" plays by itself.
//
// A kind's panel derives from it and gives its options: how many characters still show without
// scrolling, a fixed scroll time, and where its voice button sits.
//
//   class JyljPanel : public NarratedPanel {
//   public:
//       explicit JyljPanel(std::string url) : NarratedPanel(std::move(url), {}) {}
//   };
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/media/spine_view.h"
#include "logic/media/spine_voice_btn_view.h"
#include "logic/study/chapter_panel.h"

namespace pelumo {
class ScrollRectAutoScroll;
}

namespace Hotfix::UI {

class NarratedPanel : public ChapterPanel {
public:
    static constexpr std::size_t kExplainLimit = 40;

    struct Options {
        // Explanations of at most this many characters (tags left out) show without scrolling.
        std::size_t explainLimit = kExplainLimit;
        // Seconds a long explanation takes to scroll; 0 or less: the narration's total length.
        float scrollSeconds = 0.0f;
        // The voice button's object below "Content".
        std::string voicePos = "VoicePos";
    };

    NarratedPanel(std::string url, Options options);
    ~NarratedPanel() override;

    void GetChild() override;
    void Init() override;
    void Destroy() override;

    // The cached sprite `path` (none when it is not cached).
    virtual void UpdatePic(const std::string& path);
    // Keeps the step's clips and their total length (the clips must be cached to count).
    virtual void SetVoiceInfos(const std::optional<std::vector<std::string>>& voices);
    // Plays the kept clips as one sequence with the voice button animated; at their end the voice
    // button stops and the step counts as finished.
    virtual void PlayVoices();
    // The voice button: the explanation again (its scrolling restarts) and the narration anew.
    virtual void ClickVoice();
    // Shows `text` in "Text" or, above the limit, in the scrolling "ScrollTxt".
    virtual void SetExplain(const std::string& text);
    // Stops this panel's narration while it plays (its end action is dropped).
    void StopVoices();

    // Whether the shown explanation is the scrolling one.
    bool ExplainScrolls() const;
    // The text element that shows the explanation now (either one), or null.
    pelumo::Text* ExplainText() const;
    pelumo::Text* ShortText() const { return m_shortText.get(); }
    pelumo::Text* LongText() const { return m_longText.get(); }
    pelumo::SceneObject* ScrollPart() const { return m_scrollTxt.get(); }
    pelumo::ScrollRectAutoScroll* AutoScroll() const;
    const Options& options() const { return m_options; }
    // The seconds the long explanation scrolls over now.
    float ScrollSeconds() const;

    pelumo::Ref<pelumo::Image> Pic;
    pelumo::Ref<pelumo::SceneObject> ExplainTf;
    std::unique_ptr<SpineVoiceBtnView> VoiceBtn;
    std::unique_ptr<SpineView> HuliView;
    std::vector<std::string> cacheVoices;
    float cacheVoiceLength = 0.0f;
    std::string cacheContentStr;

protected:
    // Shows the short or the long explanation part; `text` goes into the one shown.
    void ShowExplainPart(const std::string& text, bool scroll);

private:
    Options m_options;
    pelumo::Ref<pelumo::SceneObject> m_shortPart;
    pelumo::Ref<pelumo::Text> m_shortText;
    pelumo::Ref<pelumo::SceneObject> m_scrollTxt;
    pelumo::Ref<pelumo::Text> m_longText;
    bool m_voicesPlaying = false;
};

}  // namespace Hotfix::UI
