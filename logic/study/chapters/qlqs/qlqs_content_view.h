// `QlqsContentView`: the page of the guided-reading chapter, over the panel's "Content": its
// title, page number, picture and text (a short text in "SingleText", a long one in the
// auto-scrolling "ScrollTxt"), the narration with the character being read shown in red (timed
// from the page's subtitles, one character a frame at most), replay by tapping the text, and the
// extras shown once the page has been read: a word with its meaning ("Words"), one extra voice
// button ("VoiceArea/VoicePos") or a row of them ("VoiceArea/MultiVoices").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/media/subrip.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/core/hot_callback.h"
#include "logic/media/spine_voice_btn_view.h"
#include "logic/study/chapters/qlqs/qlqs_data.h"
#include "logic/ui/ui_view.h"

namespace pelumo {
class ScrollRectAutoScroll;
}

namespace Hotfix::UI {

class QlqsContentView : public UIView {
public:
    static constexpr std::size_t kSingleTextLimit = 75;
    static constexpr std::size_t kMaxWordChars = 4;

    explicit QlqsContentView(pelumo::SceneObject* go);
    ~QlqsContentView() override;

    void GetChild() override;
    void Init() override;
    // Runs the red-character timing.
    void Update() override;

    void UpdateReadArticle(int aligntype, const std::string& contentStr,
                           std::vector<pelumo::SubtitleBlock> list, const std::string& indexStr,
                           std::vector<std::string> voices, HotCallback<> readEnd);
    void StartRead();
    void UpdateArticleText(int aligntype, const std::string& text);
    void UpdateContentView(const std::string& picPth, const std::string& title);
    void SetCurUserTextVisible(bool visible);
    void ResetContentStr(const std::string& text);
    void SetMultiVoices(bool active);
    void SetExtraWordsActive(const std::string& wordstr, std::vector<std::string> voices);
    void SetExtraVoiceActive(bool bactive, const std::string& voicePath);
    void AddMultiVoices(const std::vector<std::string>& voices);
    void SetExtraVoicePos(const std::string& x, const std::string& y);
    void SetExtraVoicePos(int x, int y);
    // Hides the extras ("Words", both voice areas, "WordBlack" and the "Word" group).
    void HideExtras();
    void ChangeOneWordToRed(int index);

    void ClickTextContent();
    void OnExtraVoiceClick();
    void OnMultiVoiceClick(int index);
    void OnClickWen();

    // Stops the hint hand (set by the chapter; may be empty).
    HotCallback<> stopHintHand;

    pelumo::Ref<pelumo::Text> ContentTitle;
    pelumo::Ref<pelumo::Text> indexText;
    pelumo::Ref<pelumo::Image> ContentPic;
    pelumo::Ref<pelumo::SceneObject> extraVoicePos;
    std::unique_ptr<SpineVoiceBtnView> extravoiceBtn;
    std::string extraVoicePath;
    pelumo::Ref<pelumo::SceneObject> multiVoices;
    std::vector<std::unique_ptr<SpineVoiceBtnView>> multVoiceBtns;
    std::vector<std::string> multiVociePaths;
    pelumo::Ref<pelumo::SceneObject> extraWordsTf;
    pelumo::Ref<pelumo::Text> wordsText;
    pelumo::Ref<pelumo::Button> wenBtn;
    pelumo::Ref<pelumo::SceneObject> wordsPic;
    pelumo::Ref<pelumo::SceneObject> wordsBlack;
    std::vector<std::string> wordsVoices;
    std::string wordsString;
    pelumo::Ref<pelumo::Button> textClickBtn;
    pelumo::Ref<pelumo::SceneObject> singleText;
    pelumo::Ref<pelumo::SceneObject> scrollTxt;

    bool bShow = false;
    std::string curShowString;
    std::vector<std::string> curVoiceList;
    HotCallback<> curReadEnd;
    std::vector<pelumo::SubtitleBlock> curSubs;
    float caculateTime = 0;
    std::vector<Data::PerCharInfo> wordshowList;
    bool repeatLock = false;
    int curIndex = -1;
    float cacheVoiceLength = 0;
    pelumo::Ref<pelumo::Text> curUserText;
    int curAlignType = 0;

private:
    void PlayExtra(SpineVoiceBtnView* button, const std::string& clip);
    std::shared_ptr<QlqsContentView*> m_self = std::make_shared<QlqsContentView*>(this);
};

}  // namespace Hotfix::UI
