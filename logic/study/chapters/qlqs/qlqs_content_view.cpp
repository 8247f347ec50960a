/*
 * Fills one page, plays its narration and marks the text in red as it is read. UpdateReadArticle
 * stores the page's text, clips, subtitles and end callback; StartRead then turns the subtitles
 * into a timed list that Update consumes frame by frame, so it needs UpdateReadArticle before it.
 * A tap on the text runs the same reading again once repeatLock has been cleared from outside this
 * class. The extra voice buttons share one playback path, PlayExtra. Callbacks hold m_self, a
 * shared slot emptied by the destructor, and check it before touching the view.
 */
#include "logic/study/chapters/qlqs/qlqs_content_view.h"

#include <charconv>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/media/scroll_rect_auto_scroll.h"
#include "engine/ui/layout.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::UI {

namespace {

using Manager::AudioManager;

pelumo::Text* TextAt(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return o ? o->get_component<pelumo::Text>() : nullptr;
}

void ShowPart(const pelumo::Ref<pelumo::SceneObject>& o, bool on) {
    if (pelumo::SceneObject* p = o.get())
        p->set_active(on);
}

}  // namespace

QlqsContentView::QlqsContentView(pelumo::SceneObject* go) {
    SetSceneObject(go, nullptr);
}

QlqsContentView::~QlqsContentView() {
    *m_self = nullptr;
}

void QlqsContentView::GetChild() {
    pelumo::SceneObject* root = transform();
    ContentTitle = pelumo::Ref<pelumo::Text>(TextAt(root, "Title"));
    indexText = pelumo::Ref<pelumo::Text>(TextAt(root, "Index"));
    ContentPic = pelumo::Ref<pelumo::Image>(Find<pelumo::Image>("Pic"));
    singleText = pelumo::Ref<pelumo::SceneObject>(FindObject("SingleText"));
    scrollTxt = pelumo::Ref<pelumo::SceneObject>(FindObject("ScrollTxt"));
    textClickBtn = pelumo::Ref<pelumo::Button>(Find<pelumo::Button>("TextClick"));
    extraVoicePos = pelumo::Ref<pelumo::SceneObject>(FindObject("VoiceArea/VoicePos"));
    multiVoices = pelumo::Ref<pelumo::SceneObject>(FindObject("VoiceArea/MultiVoices"));
    extraWordsTf = pelumo::Ref<pelumo::SceneObject>(FindObject("Words"));
    wordsText = pelumo::Ref<pelumo::Text>(TextAt(root, "Words/BottomWord/Image/Text"));
    wenBtn = pelumo::Ref<pelumo::Button>(Find<pelumo::Button>("Words/BottomWord/Wbtn"));
    wordsPic = pelumo::Ref<pelumo::SceneObject>(FindObject("Words/Word"));
    wordsBlack = pelumo::Ref<pelumo::SceneObject>(FindObject("WordBlack"));
    if (pelumo::SceneObject* voice = extraVoicePos.get())
        extravoiceBtn = std::make_unique<SpineVoiceBtnView>(voice);
    // Cleared first so that a second lookup does not append the row twice. The buttons follow the
    // order of the children, and button i later plays multiVociePaths[i].
    multVoiceBtns.clear();
    if (pelumo::SceneObject* row = multiVoices.get()) {
        for (const auto& child : row->children())
            multVoiceBtns.push_back(std::make_unique<SpineVoiceBtnView>(child.get()));
    }
}

void QlqsContentView::Init() {
    UIView::Init();
    auto self = m_self;
    if (pelumo::Button* b = textClickBtn.get())
        b->on_click.add_listener([self] {
            if (*self)
                (*self)->ClickTextContent();
        });
    if (pelumo::Button* b = wenBtn.get())
        b->on_click.add_listener([self] {
            if (*self)
                (*self)->OnClickWen();
        });
    if (extravoiceBtn)
        extravoiceBtn->OnClickVoice = [self] {
            if (*self)
                (*self)->OnExtraVoiceClick();
        };
    for (std::size_t i = 0; i < multVoiceBtns.size(); ++i)
        multVoiceBtns[i]->OnClickVoice = [self, i] {
            if (*self)
                (*self)->OnMultiVoiceClick(static_cast<int>(i));
        };
    HideExtras();
}

void QlqsContentView::HideExtras() {
    ShowPart(extraWordsTf, false);
    ShowPart(extraVoicePos, false);
    ShowPart(multiVoices, false);
    ShowPart(wordsBlack, false);
    ShowPart(wordsPic, false);
}

void QlqsContentView::UpdateContentView(const std::string& picPth, const std::string& title) {
    if (pelumo::Image* pic = ContentPic.get()) {
        // An empty path or a sprite that is not in the cache gives null, which hides the picture
        // instead of leaving the last page's one up.
        auto sprite =
            picPth.empty()
                ? nullptr
                : Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(picPth);
        pic->set_sprite(sprite, picPth);
        pic->object().set_active(sprite != nullptr);
    }
    if (pelumo::Text* t = ContentTitle.get())
        t->set_text(title);
}

void QlqsContentView::UpdateReadArticle(int aligntype, const std::string& contentStr,
                                        std::vector<pelumo::SubtitleBlock> list,
                                        const std::string& indexStr,
                                        std::vector<std::string> voices, HotCallback<> readEnd) {
    curShowString = contentStr;
    curVoiceList = std::move(voices);
    curSubs = std::move(list);
    curReadEnd = std::move(readEnd);
    // The length must be known before UpdateArticleText, which hands it to the auto-scroll of a
    // long text.
    cacheVoiceLength = AudioManager::instance()->GetArraySoundLength(curVoiceList);
    UpdateArticleText(aligntype, contentStr);
    if (pelumo::Text* t = indexText.get())
        t->set_text(indexStr);
    // The last page's timing is dropped here, so Update leaves the new text uncoloured until
    // StartRead.
    wordshowList.clear();
    bShow = false;
}

// Picks the short or the scrolling text part and points curUserText at the one shown; the red
// marking and ResetContentStr write through it. An aligntype of -1 keeps the alignment already
// set, as a replay does; 1 centres, and other values give left in the scroll part but justified in
// the short one.
void QlqsContentView::UpdateArticleText(int aligntype, const std::string& text) {
    using Align = pelumo::Text::Alignment;
    if (aligntype != -1)
        curAlignType = aligntype;
    // The limit itself still fits: a length of 75 uses SingleText, 76 scrolls.
    if (Data::Utf8Length(text) > kSingleTextLimit) {
        ShowPart(scrollTxt, true);
        ShowPart(singleText, false);
        pelumo::SceneObject* scroll = scrollTxt.get();
        curUserText = pelumo::Ref<pelumo::Text>(TextAt(scroll, "Viewport/Content/Text"));
        if (pelumo::Text* t = curUserText.get()) {
            if (aligntype != -1)
                t->set_alignment(aligntype == 1 ? Align::Center : Align::Left);
            t->set_text(text);
            // Text layout first, then the fitters, then the scroll: the content needs the new
            // text's size before StartAutoScroll works with it.
            t->rebuild_layout_now();
        }
        if (pelumo::SceneObject* content = scroll ? scroll->find("Viewport/Content") : nullptr)
            for (auto* fitter : content->get_components<pelumo::ContentSizeFitter>())
                fitter->rebuild_layout();
        if (auto* auto_scroll =
                scroll ? scroll->get_component<pelumo::ScrollRectAutoScroll>() : nullptr)
            auto_scroll->StartAutoScroll(cacheVoiceLength);
    } else {
        ShowPart(singleText, true);
        ShowPart(scrollTxt, false);
        curUserText = pelumo::Ref<pelumo::Text>(
            singleText ? singleText->get_component<pelumo::Text>() : nullptr);
        if (pelumo::Text* t = curUserText.get()) {
            if (aligntype != -1)
                t->set_alignment(aligntype == 1 ? Align::Center : Align::Justified);
            t->set_text(text);
        }
    }
}

void QlqsContentView::StartRead() {
    if (stopHintHand)
        stopHintHand();
    // Update eats the list up, so each reading builds it anew from curSubs and starts the clock at
    // zero.
    wordshowList = Data::CaculateWordTimeArray(curSubs);
    caculateTime = 0;
    bShow = true;
    repeatLock = true;
    auto self = m_self;
    AudioManager::instance()->PlaySoundArray(curVoiceList, [self] {
        if (*self && (*self)->curReadEnd)
            (*self)->curReadEnd();
    });
}

void QlqsContentView::Update() {
    UIView::Update();
    if (!bShow)
        return;
    caculateTime += static_cast<float>(pelumo::Time::delta());
    // At most one entry is taken per frame. With ticks at 1.0 and 1.1 and a frame that jumps to
    // 1.2, the first character turns red now and the second on the next frame, so a backlog plays
    // out in order without skipping.
    if (!wordshowList.empty() && caculateTime >= wordshowList.front().Tick) {
        const int index = wordshowList.front().CharIndex;
        wordshowList.erase(wordshowList.begin());
        curIndex = index;
        ChangeOneWordToRed(index);
    }
    if (wordshowList.empty())
        bShow = false;
}

// Builds the coloured text from the plain curShowString, not from what is on screen, so the
// previous red character goes back to normal. When the index does not fit the text, the display
// stays as it is.
void QlqsContentView::ChangeOneWordToRed(int index) {
    std::string red;
    if (!Data::RedCharacterText(curShowString, index, red)) {
        pelumo::Log::warn("有可能字幕跟显示的文字不匹配");
        return;
    }
    if (pelumo::Text* t = curUserText.get())
        t->set_text(red);
}

void QlqsContentView::SetCurUserTextVisible(bool visible) {
    if (pelumo::Text* t = curUserText.get())
        t->object().set_active(visible);
}

void QlqsContentView::ResetContentStr(const std::string& text) {
    if (pelumo::Text* t = curUserText.get())
        t->set_text(text);
}

void QlqsContentView::ClickTextContent() {
    if (repeatLock) {
        pelumo::Log::info("当前正在播放，不可以重放");
        return;
    }
    AudioManager::instance()->StopSoundArray(false);
    // This comes before StartRead because it removes leftover red and restarts the scroll of a
    // long text with the stored narration length.
    UpdateArticleText(-1, curShowString);
    StartRead();
}

// Showing the row hides the single extra button, while hiding the row leaves that button as it is.
void QlqsContentView::SetMultiVoices(bool active) {
    ShowPart(multiVoices, active);
    if (active)
        ShowPart(extraVoicePos, false);
}

void QlqsContentView::AddMultiVoices(const std::vector<std::string>& voices) {
    multiVociePaths = voices;
    for (std::size_t i = 0; i < multVoiceBtns.size(); ++i)
        multVoiceBtns[i]->SetActive(i < voices.size());
}

void QlqsContentView::SetExtraWordsActive(const std::string& wordstr,
                                          std::vector<std::string> voices) {
    wordsString = wordstr;
    wordsVoices = std::move(voices);
    ShowPart(extraWordsTf, true);
    ShowPart(wordsPic, false);
    ShowPart(wordsBlack, false);
    if (pelumo::Text* t = wordsText.get())
        t->set_text(wordstr);
}

void QlqsContentView::SetExtraVoiceActive(bool bactive, const std::string& voicePath) {
    extraVoicePath = voicePath;
    ShowPart(extraVoicePos, bactive);
    if (bactive && extravoiceBtn)
        extravoiceBtn->StopVoice();
}

void QlqsContentView::SetExtraVoicePos(const std::string& x, const std::string& y) {
    int ix = 0, iy = 0;
    auto parse = [](const std::string& s, int& out) {
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // Both values must be whole integers: "-40" passes, while "12a", "+5" and an empty string
        // are refused, and the button keeps its old position.
        return ec == std::errc() && p == s.data() + s.size();
    };
    if (!parse(x, ix) || !parse(y, iy)) {
        pelumo::Log::warn("额外语音位置不是两个整数：" + x + "_" + y);
        return;
    }
    SetExtraVoicePos(ix, iy);
}

void QlqsContentView::SetExtraVoicePos(int x, int y) {
    if (pelumo::SceneObject* o = extraVoicePos.get())
        o->rect().set_anchored_position({static_cast<float>(x), static_cast<float>(y)});
}

// The reading sequence is stopped before the clip starts so that the two do not overlap. The end
// callback touches the button only while the view lives, since the view owns the buttons.
void QlqsContentView::PlayExtra(SpineVoiceBtnView* button, const std::string& clip) {
    if (stopHintHand)
        stopHintHand();
    AudioManager::instance()->StopSoundArray(false);
    if (button)
        button->PlayVoice();
    auto self = m_self;
    AudioManager::instance()->PlaySound(clip, [self, button] {
        if (*self && button)
            button->StopVoice();
    });
}

void QlqsContentView::OnExtraVoiceClick() {
    if (extraVoicePath.empty())
        return;
    PlayExtra(extravoiceBtn.get(), extraVoicePath);
}

// A button without a clip does nothing; a clip without a button still plays, just without the
// animation.
void QlqsContentView::OnMultiVoiceClick(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= multiVociePaths.size())
        return;
    SpineVoiceBtnView* button = static_cast<std::size_t>(index) < multVoiceBtns.size()
                                    ? multVoiceBtns[static_cast<std::size_t>(index)].get()
                                    : nullptr;
    PlayExtra(button, multiVociePaths[static_cast<std::size_t>(index)]);
}

void QlqsContentView::OnClickWen() {
    pelumo::SceneObject* group = wordsPic.get();
    if (!group)
        return;
    const bool show = !group->active_self();
    group->set_active(show);
    ShowPart(wordsBlack, show);
    // All slots are hidden first so that a shorter word leaves no character of a longer one.
    for (const auto& child : group->children()) child->set_active(false);
    if (!show)
        return;
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < wordsString.size();) {
        const unsigned char c = static_cast<unsigned char>(wordsString[i]);
        // The lead byte gives the length: 春 starts with 0xE6, so 3 bytes are taken. If the last
        // sequence is cut, substr stops at the end of the string.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(wordsString.substr(i, len));
        i += len;
    }
    if (chars.size() > kMaxWordChars) {
        pelumo::Log::warn("目前不支持超过4个的");
        chars.resize(kMaxWordChars);
    }
    // Bounded by both the characters and the slots: six characters have been cut to four, and with
    // three children only three show.
    for (std::size_t i = 0; i < chars.size() && i < group->child_count(); ++i) {
        pelumo::SceneObject* child = group->child(i);
        child->set_active(true);
        if (pelumo::Text* t = child->get_component_in_children<pelumo::Text>())
            t->set_text(chars[i]);
    }
    AudioManager::instance()->PlaySoundArray(wordsVoices, nullptr);
}

}  // namespace Hotfix::UI
