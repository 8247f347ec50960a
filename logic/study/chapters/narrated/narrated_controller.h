// `NarratedController<Step, Panel>`: what the controllers of the narrated chapter kinds share on
// top of the chapter framework. It reads the chapter's JSON array into `Step` records (a parse
// error returns to the chapter list with a message), shows the kind's `Panel`, plays the kind's
// start sound and then enters the content part, hands each step to ShowContent, and destroys the
// panel when the chapter ends. A kind gives its start sound, its name for the log and
// ShowContent; ShowNarration runs the common display of a step (picture, narration, explanation).
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "logic/core/chelps.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/narrated/narrated_panel.h"
#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Manager {

template <class Step, class Panel>
class NarratedController : public ChapterController {
public:
    // Shows one step on the kind's panel.
    virtual void ShowContent(const Step& step) = 0;

    Panel* GetPanel() const { return GetMainPanel<Panel>(); }

protected:
    // The address of the kind's start sound.
    virtual std::string StartSound() const = 0;
    // The kind's name in log lines ("JYLJ").
    virtual std::string KindName() const = 0;

    void OnChapterInfoLoaded(const std::string& chapterInfo) override {
        std::vector<Step> steps;
        try {
            steps = Data::ParseNarratedSteps<Step>(chapterInfo);
        } catch (const std::exception& e) {
            pelumo::Log::error(KindName() + "章节数据解析失败：" + e.what());
            FailChapter();
            return;
        }
        SetChpterDataList(steps);
        ShowChapterPanel<Panel>();
    }

    void PlayStartSound() override {
        AudioManager::instance()->AsynPlaySound(StartSound(), nullptr,
                                                Guard([this] { EnterContentPart(); }));
    }

    void StartContent(const std::any& data) override {
        ChapterController::StartContent(data);
        if (const auto* step = std::any_cast<Step>(&data))
            ShowContent(*step);
    }

    void EndChapter() override {
        ChapterController::EndChapter();
        UIPanelManager::instance()->DestroyPanel<Panel>();
    }

    // The common step: the picture, the narration clips (the "|"-separated list `voice`) played
    // at once, and the explanation scrolled over their length.
    static void ShowNarration(UI::NarratedPanel& panel, const std::string& pic,
                              const std::string& voice, const std::string& explain) {
        panel.UpdatePic(pic);
        panel.SetVoiceInfos(CHelps::GetPaths(voice));
        panel.PlayVoices();
        panel.SetExplain(explain);
    }
};

}  // namespace Hotfix::Manager
