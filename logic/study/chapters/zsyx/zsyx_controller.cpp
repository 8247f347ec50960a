/*
 * Turns a chapter's JSON into question steps, shows the current one on the panel and judges the
 * choice the panel reports back. Picture and text steps take a single choice, right or wrong,
 * while a mind map walks through its own list of sub-questions and moves on after the last picture
 * has landed. Handlers look up the panel and the current step afresh, since callbacks run later
 * and either may be gone. The panel refuses further answers after a choice, so the mind map paths
 * here must release that lock themselves.
 */
#include "logic/study/chapters/zsyx/zsyx_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "logic/core/chelps.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::Manager {

// Parses the whole chapter before any panel is shown, so one bad step fails the chapter up front.
// JSON syntax errors and the field errors all derive from std::exception and end in the same
// catch.
void ZsyxController::OnChapterInfoLoaded(const std::string& chapterInfo) {
    std::vector<Data::ZsyxData> steps;
    try {
        steps = Data::ParseZsyxSteps(chapterInfo);
    } catch (const std::exception& e) {
        pelumo::Log::error(std::string("问答章节数据解析失败：") + e.what());
        FailChapter();
        return;
    }
    SetChpterDataList(steps);
    ShowChapterPanel<UI::ZsyxPanel>();
}

// Relies on the panel shown by OnChapterInfoLoaded: the answer handler is attached here, and
// without it a choice made on the panel is not judged. The wrong count restarts at zero.
void ZsyxController::PlayStartSound() {
    AudioManager::instance()->AsynPlaySound(kStartSound, nullptr,
                                            Guard([this] { EnterContentPart(); }));
    if (UI::ZsyxPanel* panel = Panel())
        panel->OnSelectAnswer = Guard([this](const std::string& a) { OnSelectAnswer(a); });
    WrongAnswerCount = 0;
}

void ZsyxController::StartContent(const std::any& data) {
    ChapterController::StartContent(data);
    if (const auto* step = std::any_cast<Data::ZsyxData>(&data))
        ShowContent(*step);
}

// The result points into data held by the base class, so it must not be kept for later. It is null
// when there is no current step or the payload has another type.
const Data::ZsyxData* ZsyxController::CurrentStep() const {
    const std::any* data = GetCurrentChData();
    return data ? std::any_cast<Data::ZsyxData>(data) : nullptr;
}

void ZsyxController::ShowContent(const Data::ZsyxData& data) {
    UI::ZsyxPanel* panel = Panel();
    if (!panel)
        return;
    panel->SpecialClear();
    panel->SetQuestionStr(data.Question);
    switch (data.Type) {
        case Data::ZsyxData::kPictures:
        case Data::ZsyxData::kTexts:
            panel->SetQuestionType(data.Type, {data.AnswerA, data.AnswerB});
            panel->UpdatePic(data.Pic);
            panel->TryToPlayQuestionAndAnswerSound(CHelps::GetPaths(data.QVoice),
                                                   CHelps::GetPaths(data.VoiceA),
                                                   CHelps::GetPaths(data.VoiceB));
            break;
        case Data::ZsyxData::kMindMap: {
            daotuIndex = 0;
            panel->SetDaotuPic(data.Pic);
            daotulist =
                GetDaotuData(data.AnswerA, data.AnswerB, data.VoiceA, data.VoiceB, data.Result);
            if (daotulist.empty())
                break;
            // SetDaotuPic must have run first, because this lights node 1 on the map it creates.
            // daotuIndex counts from 0 and the panel's nodes from 1.
            panel->UpdateDaotuIndex(1, daotulist.front());
            panel->ReleaseJustLock();
            panel->TryToPlayDaotuQustionSound(CHelps::GetPaths(data.QVoice), Guard([this] {
                                                  // The child may answer while the question is still
                                                  // being read; once the position has left 0, the
                                                  // first sub-question's voices would no longer fit.
                                                  if (UI::ZsyxPanel* p = Panel();
                                                      p && !daotulist.empty() && daotuIndex == 0)
                                                      p->TryToPlayDaotuSound(1, daotulist.front());
                                              }));
            break;
        }
        default:
            break;
    }
    panel->SetAutoUnLock();
}

std::vector<Data::DaoTuData> ZsyxController::GetDaotuData(const std::string& answerA,
                                                          const std::string& answerB,
                                                          const std::string& voiceA,
                                                          const std::string& voiceB,
                                                          const std::string& result) {
    return Data::BuildDaotuData(answerA, answerB, voiceA, voiceB, result);
}

void ZsyxController::OnSelectAnswer(const std::string& answer) {
    UI::ZsyxPanel* panel = Panel();
    const Data::ZsyxData* d = CurrentStep();
    if (!panel || !d)
        return;
    AudioManager* audio = AudioManager::instance();
    if (d->Type == Data::ZsyxData::kPictures || d->Type == Data::ZsyxData::kTexts) {
        if (answer == d->Result) {
            audio->AsynPlaySound(kRight, nullptr, Guard([this] { PlayerClickForward(); }));
        } else {
            ++WrongAnswerCount;
            // Copied because the callback runs later, when d may no longer point at this step.
            const std::string pic = d->AnswerPic;
            const std::string voices = d->AnswerVoice;
            audio->AsynPlaySound(kWrong, nullptr, Guard([this, pic, voices] {
                                     if (UI::ZsyxPanel* p = Panel()) {
                                         p->SetAnawerActive(true);
                                         p->UpdateAnswer(CHelps::GetPaths(voices), pic);
                                     }
                                 }));
        }
        // ResetVoices shows both voice buttons as idle and ShowQeustionAnswer then hides them for
        // texts; in the reverse order they would stay visible beside the marked answers.
        panel->ResetVoices();
        panel->ShowQeustionAnswer(d->Type, d->Result);
        return;
    }
    if (d->Type != Data::ZsyxData::kMindMap || daotuIndex < 0 ||
        daotuIndex >= static_cast<int>(daotulist.size()))
        return;
    const std::string result = daotulist[static_cast<std::size_t>(daotuIndex)].result;
    if (answer == result) {
        // Node number and result are captured by value, so the flight does not depend on the list
        // or position at the time the sound ends.
        const int node = daotuIndex + 1;
        audio->AsynPlaySound(kRight, nullptr, Guard([this, node, result] {
                                 if (UI::ZsyxPanel* p = Panel())
                                     p->DoResultFly(node, result,
                                                    Guard([this] { OnDaotuFlyEnd(); }));
                             }));
        panel->ShowDaotuAnswer(result);
    } else {
        ++WrongAnswerCount;
        panel->ShowDaotuWrongAnswer(answer);
        audio->AsynPlaySound(kWrong, nullptr, Guard([this] {
                                 if (UI::ZsyxPanel* p = Panel()) {
                                     p->ResetDaotu();
                                     p->ReleaseJustLock();
                                 }
                             }));
    }
}

// Advances after a landed picture. With 3 sub-questions the position goes 0, 1, 2 and the third
// landing makes it 3, which equals the list size and moves the chapter forward.
void ZsyxController::OnDaotuFlyEnd() {
    UI::ZsyxPanel* panel = Panel();
    ++daotuIndex;
    if (panel)
        panel->ReleaseJustLock();
    if (daotuIndex >= static_cast<int>(daotulist.size())) {
        PlayerClickForward();
        return;
    }
    if (!panel)
        return;
    const Data::DaoTuData& next = daotulist[static_cast<std::size_t>(daotuIndex)];
    panel->UpdateDaotuIndex(daotuIndex + 1, next);
    panel->TryToPlayDaotuSound(daotuIndex + 1, next);
}

// With 5 steps, 1 to 4 wrong answers cap the result at 2 stars and 5 or more give 1. Each wrong
// try in a mind map counts, so a single step can add several.
int ZsyxController::CheckResultStar() {
    int stars = ChapterController::CheckResultStar();
    if (WrongAnswerCount > 0)
        stars = std::min(stars, 2);
    if (WrongAnswerCount >= StepCount())
        stars = 1;
    return stars;
}

void ZsyxController::EndChapter() {
    ChapterController::EndChapter();
    UIPanelManager::instance()->DestroyPanel<UI::ZsyxPanel>();
}

}  // namespace Hotfix::Manager
