/*
 * Shows a step's picture and explanation and plays its narration clips, reporting the step
 * finished when the clips end. GetChild collects the scene nodes, which may be missing, and Init
 * wires the voice button to ClickVoice. For a step, SetVoiceInfos comes before SetExplain, because
 * a long explanation may scroll over the clip length measured there. The clips and the text are
 * cached so that ClickVoice can repeat both.
 */
#include "logic/study/chapters/narrated/narrated_panel.h"

#include "engine/core/log.h"
#include "engine/media/scroll_rect_auto_scroll.h"
#include "engine/ui/layout.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::UI {

namespace {

// Takes a null root, so lookups can be chained without a check at each level.
pelumo::SceneObject* At(pelumo::SceneObject* root, std::string_view path) {
    return root ? root->find(path) : nullptr;
}

// Gives an empty Ref when the node or its component is missing.
template <class T>
pelumo::Ref<T> ComponentAt(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = At(root, path);
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

void Activate(pelumo::SceneObject* o, bool on) {
    if (o)
        o->set_active(on);
}

}  // namespace

NarratedPanel::NarratedPanel(std::string url, Options options)
    : ChapterPanel(std::move(url)), m_options(std::move(options)) {}

// The narration is the chapter's to stop (it ends every sound when the chapter ends); a panel
// that goes while its clips play only drops their end action, through its weak link.
NarratedPanel::~NarratedPanel() = default;

void NarratedPanel::GetChild() {
    ChapterPanel::GetChild();
    pelumo::SceneObject* content = GetContentPart();
    Pic = ComponentAt<pelumo::Image>(content, "Pic");
    ExplainTf = pelumo::Ref<pelumo::SceneObject>(At(content, "Explain"));
    // The parts below "Explain" are looked up from it, and the long text from "ScrollTxt", so each
    // parent has to be found first.
    pelumo::SceneObject* explain = ExplainTf.get();
    m_shortPart = pelumo::Ref<pelumo::SceneObject>(At(explain, "Text"));
    m_shortText = ComponentAt<pelumo::Text>(explain, "Text");
    m_scrollTxt = pelumo::Ref<pelumo::SceneObject>(At(explain, "ScrollTxt"));
    m_longText = ComponentAt<pelumo::Text>(m_scrollTxt.get(), "Viewport/Content/Text");
    if (pelumo::SceneObject* pos = At(content, m_options.voicePos))
        VoiceBtn = std::make_unique<SpineVoiceBtnView>(pos);
    if (At(content, "Huli"))
        HuliView = SpineView::CreateSpineFromTF(content, "Huli");
}

void NarratedPanel::Init() {
    ChapterPanel::Init();
    if (VoiceBtn) {
        // The button's callback goes through a checked reference, so a click that arrives after
        // the panel is gone does nothing.
        auto self = SelfRef(this);
        VoiceBtn->OnClickVoice = [self] {
            if (NarratedPanel* p = self.get())
                p->ClickVoice();
        };
        VoiceBtn->StopVoice();
    }
    // Starts with the short part, so ExplainScrolls is false until a long text is set.
    Activate(m_shortPart.get(), true);
    Activate(m_scrollTxt.get(), false);
}

void NarratedPanel::Destroy() {
    ChapterPanel::Destroy();
}

void NarratedPanel::UpdatePic(const std::string& path) {
    pelumo::Image* image = Pic.get();
    if (!image)
        return;
    auto sprite =
        path.empty()
            ? nullptr
            : Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(path);
    // An empty path is a step without a picture and gives no warning. In both cases the old sprite
    // is cleared, so the picture of the step before does not stay.
    if (!sprite && !path.empty())
        pelumo::Log::warn("没有找到图片：" + path);
    image->set_sprite(sprite, sprite ? path : std::string());
    // A derived panel may have hidden the picture, as the video kind does while its video plays.
    image->object().set_active(true);
}

// No list is treated as an empty one. The total length is measured here once and later serves as
// the scroll time.
void NarratedPanel::SetVoiceInfos(const std::optional<std::vector<std::string>>& voices) {
    cacheVoices = voices.value_or(std::vector<std::string>{});
    cacheVoiceLength = Manager::AudioManager::instance()->GetArraySoundLength(cacheVoices);
}

void NarratedPanel::PlayVoices() {
    if (VoiceBtn)
        VoiceBtn->PlayVoice();
    // Set before the clips start: if the end action ran within the call, setting it afterwards
    // would leave the flag on for good.
    m_voicesPlaying = true;
    auto self = SelfRef(this);
    Manager::AudioManager::instance()->PlaySoundArray(cacheVoices, [self] {
        NarratedPanel* p = self.get();
        if (!p)
            return;
        // The flag and the button are settled before the step is reported finished, because that
        // call may start the next step's narration or remove the panel.
        p->m_voicesPlaying = false;
        if (p->VoiceBtn)
            p->VoiceBtn->StopVoice();
        if (HotCallback<> finished = p->OnFinishCurrentStep)
            finished();
    });
}

// The flag guards the audio manager, which others share: without narration of its own running, the
// panel stops nothing there.
void NarratedPanel::StopVoices() {
    if (!m_voicesPlaying)
        return;
    m_voicesPlaying = false;
    if (VoiceBtn)
        VoiceBtn->StopVoice();
    if (Manager::AudioManager* audio = Manager::AudioManager::existing())
        audio->StopSoundArray(false);
}

void NarratedPanel::ClickVoice() {
    SetExplain(cacheContentStr);
    PlayVoices();
}

// A positive option wins, so 15 scrolls for 15 seconds whatever the clips last; 0 takes the clip
// length.
float NarratedPanel::ScrollSeconds() const {
    return m_options.scrollSeconds > 0.0f ? m_options.scrollSeconds : cacheVoiceLength;
}

// ClickVoice passes cacheContentStr itself as `text`, so the first line may assign the string to
// itself, which leaves it unchanged. A text of exactly the limit does not scroll: with 80, 80
// characters stand still and 81 scroll.
void NarratedPanel::SetExplain(const std::string& text) {
    cacheContentStr = text;
    ShowExplainPart(text, Data::ExplainLength(text) > m_options.explainLimit);
}

void NarratedPanel::ShowExplainPart(const std::string& text, bool scroll) {
    Activate(m_shortPart.get(), !scroll);
    Activate(m_scrollTxt.get(), scroll);
    if (!scroll) {
        if (pelumo::Text* t = m_shortText.get())
            t->set_text(text);
        return;
    }
    // Without the long text the scroll part stays visible, but no text is set and no scroll
    // starts.
    pelumo::Text* t = m_longText.get();
    if (!t) {
        pelumo::Log::warn("讲解没有滚动文本：" + url());
        return;
    }
    t->set_text(text);
    // The text is laid out first, then the content around it, and the scroll starts last, so that
    // it works with the new text's height and not the old one's.
    t->rebuild_layout_now();
    if (pelumo::SceneObject* content = At(m_scrollTxt.get(), "Viewport/Content"))
        pelumo::force_rebuild_layout(*content);
    if (pelumo::ScrollRectAutoScroll* autoScroll = AutoScroll())
        autoScroll->StartAutoScroll(ScrollSeconds());
}

// Reads the node's own active flag, which ShowExplainPart sets, so there is no second state to
// keep in step.
bool NarratedPanel::ExplainScrolls() const {
    const pelumo::SceneObject* s = m_scrollTxt.get();
    return s && s->active_self();
}

pelumo::Text* NarratedPanel::ExplainText() const {
    return ExplainScrolls() ? m_longText.get() : m_shortText.get();
}

// The scroll component sits on "ScrollTxt" itself; null when the node or the component is missing.
pelumo::ScrollRectAutoScroll* NarratedPanel::AutoScroll() const {
    pelumo::SceneObject* s = m_scrollTxt.get();
    return s ? s->get_component<pelumo::ScrollRectAutoScroll>() : nullptr;
}

}  // namespace Hotfix::UI
