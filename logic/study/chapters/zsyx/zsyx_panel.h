// `ZsyxPanel` ("ZSYX"): the questions kind's panel. Under "Content": the question picture "Pic",
// the question text and voice button ("Question/Content", "Question/VoicePos"), the text answers
// "T1" (Answer1, Answer1_big, Answer2, Answer2_big, each with "Text", "Right", "Wrong" and a voice
// button "VoicePos"), the picture answers "T2" and the mind-map answers "T3" (Answer1, Answer2,
// each an image button "GridMask/Pic" with the markers "normal", "right", "wrong"; "T3/Index" with
// the sub-question numbers), and the anchor "D_Point" of the mind map. Under the root: the
// explanation overlay "ExAnswer" ("Pic", "Next", "VoicePos/VoiceBtn", "VoicePos/VoiceAni").
//
// It plays the question and answer voices in order, lets the child replay them, takes one answer
// at a time (justLock), marks right and wrong answers, shows the explanation and flies the right
// pictures of a mind map into its nodes.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"
#include "logic/media/spine_voice_btn_view.h"
#include "logic/study/chapter_panel.h"
#include "logic/study/chapters/zsyx/zsyx_data.h"

namespace Hotfix::UI {

class ZsyxPanel : public ChapterPanel {
public:
    using VoiceList = std::optional<std::vector<std::string>>;
    static constexpr double kFlySeconds = 2.0;
    // Text answers of this many characters or more use the big answer box.
    static constexpr std::size_t kBigAnswer = 10;

    explicit ZsyxPanel(std::string url);
    ~ZsyxPanel() override;

    void GetChild() override;
    void Init() override;
    void Destroy() override;

    void TryToPlayQuestionAndAnswerSound(const VoiceList& questionlist,
                                         const VoiceList& answer1list,
                                         const VoiceList& answer2list);
    void ShowAnswerVoiceInfo(const std::string& leftOrRight, int status);
    void SetAnawerActive(bool active);
    void UpdateAnswer(const VoiceList& voices, const std::string& picPath);
    void UpdatePic(const std::string& path);
    void SetDaotuPic(const std::string& path);
    void SetQuestionStr(const std::string& text);
    void UpdateAnswerVoice(int index, int status);
    void ClickAnswerVoice(int index);
    void SetQuestionType(int typeIndex, const std::vector<std::string>& keys);
    void SetDaotuIndex(int index);
    void ResetDaotu();
    void UpdateDaotuIndex(int index, const Data::DaoTuData& data);
    void SpecialClear();
    void TryToPlayDaotuQustionSound(const VoiceList& qvoices, HotCallback<> callback);
    void TryToPlayDaotuSound(int index, const Data::DaoTuData& data);
    void ShowDaotuAnswer(const std::string& answer);
    void ShowDaotuWrongAnswer(const std::string& answer);
    void DoResultFly(int index, const std::string& answer, HotCallback<> callback);
    void ShowQeustionAnswer(int typeIndex, const std::string& answer);
    void ClickQeustionVoice();
    void SetAutoUnLock();
    // The explanation's voice button.
    void ClickAnswerVoice();
    void OnClickNext();
    void ReleaseJustLock() { justLock = false; }
    void SelectAnswer(const std::string& answer);
    void ResetVoices();

    // The map node `index` (from 1) of the instantiated mind map, or null.
    pelumo::SceneObject* DaotuNode(int index) const;
    bool FlightRunning() const { return flyTween.active(); }

    pelumo::Ref<pelumo::Image> Pic;
    std::array<pelumo::Ref<pelumo::SceneObject>, 3> QuestionTypeTfs;
    std::unique_ptr<SpineVoiceBtnView> questionvoiceBtn;
    pelumo::Ref<pelumo::Text> contentText;
    pelumo::Ref<pelumo::SceneObject> AnswerTf;
    pelumo::Ref<pelumo::Image> answerPic;
    pelumo::Ref<pelumo::Button> nextBtn;
    HotCallback<const std::string&> OnSelectAnswer;
    std::vector<std::unique_ptr<SpineVoiceBtnView>> T1VoiceBtns;
    pelumo::Ref<pelumo::Button> resultAnswerVoicebtn;
    std::unique_ptr<SpineView> resultAnswerVoiceAni;
    pelumo::Ref<pelumo::SceneObject> DotuPicTf;
    VoiceList cacheQeustionSoundArray;
    VoiceList cacheAnswer1SoundArray;
    VoiceList cacheAnswer2SoundArray;
    bool autovoiceplayLock = false;
    VoiceList cacheanswervoices;
    pelumo::Ref<pelumo::SceneObject> daotuPic;
    bool multiLock = false;
    std::vector<pelumo::Ref<pelumo::SceneObject>> flypics;
    pelumo::Tween flyTween;
    bool justLock = false;

private:
    pelumo::SceneObject* Group(int typeIndex) const;  // "T1".."T3" by 1..3
    pelumo::TweenManager* Tweens();
    // Shows `which` of the markers "normal", "right", "wrong" of a picture answer.
    static void Mark(pelumo::SceneObject* answer, const char* which);
    // Binds a picture answer of "T2" or "T3" to an answer and shows its sprite.
    void BindPictureAnswer(pelumo::SceneObject* answer, const std::string& choice,
                           const std::string& sprite);
    // The voice button of text answer `index` (0 Answer1, 1 Answer1_big, 2 Answer2, 3 Answer2_big).
    SpineVoiceBtnView* VoiceBtn(int index) const;

    std::unique_ptr<pelumo::TweenManager> m_ownTweens;
};

}  // namespace Hotfix::UI
