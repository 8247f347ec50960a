/*
 * Parses a chapter's JSON into steps, opens the panel and then shows one step at a time. Each step
 * fills the panel first and starts a video or a reading last, because playback reads the clip
 * lists stored before it. A step counter shared by the showing and closing paths lets a late title
 * voice notice that its step is gone.
 */
#include "logic/study/chapters/ckcz/ckcz_controller.h"

#include "engine/core/log.h"
#include "logic/core/chelps.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::Manager {

namespace {

std::vector<std::string> List(const std::string& field) {
    // A missing result becomes an empty list, which the panel tests with empty().
    return CHelps::GetPaths(field).value_or(std::vector<std::string>{});
}

}  // namespace

std::string CkczController::GetTilteName(int type) {
    switch (type) {
        case 1:
            return "回答问题";
        case 2:
            return "看图说话";
        case 3:
            return "诵读经典";
        case 4:
            return "成语跟读";
        case 6:
            return "读儿歌";
        case 7:
            return "诗歌朗诵";
        case 8:
            return "课文朗读";
        case 9:
            return "成语接龙";
        case 10:
            return "读一读";
        case 11:
            return "日积月累";
        case 21:
            return "看图说话";
        default:
            return "";
    }
}

std::string CkczController::GetTitleVoice(int type) {
    return type == 6 ? "c_erge" : "";
}

void CkczController::OnChapterInfoLoaded(const std::string& chapterInfo) {
    std::vector<Data::CkczData> steps;
    // Parsing comes before the list is set and the panel shown, so bad data fails the chapter with
    // neither done.
    try {
        steps = Data::ParseCkczSteps(chapterInfo);
    } catch (const std::exception& e) {
        pelumo::Log::error(std::string("朗读章节数据解析失败：") + e.what());
        FailChapter();
        return;
    }
    SetChpterDataList(steps);
    ShowChapterPanel<UI::CkczPanel>();
}

void CkczController::PlayStartSound() {
    AudioManager::instance()->AsynPlaySound(kStartSound, nullptr,
                                            Guard([this] { EnterContentPart(); }));
}

void CkczController::StartContent(const std::any& data) {
    ChapterController::StartContent(data);
    // The pointer form of any_cast gives null for another payload type instead of throwing, so
    // such data shows nothing.
    if (const auto* step = std::any_cast<Data::CkczData>(&data))
        ShowContent(*step);
}

void CkczController::ShowContent(const Data::CkczData& data) {
    const int serial = ++m_stepSerial;
    UI::CkczPanel* panel = Panel();
    if (!panel)
        return;
    panel->UpdateContent(data.Pic, data.Type, GetTilteName(data.Type), data.Content, data.Index);
    panel->SetVoicePath(List(data.Voice), List(data.CommonVoiceTip));
    if (!data.Video.empty()) {
        // Class 12 with video "a" gives the cache name "12_a". The panel itself starts the reading
        // once the video ends or fails.
        panel->TryToPlayVideo(std::to_string(classData.ClassID) + "_" + data.Video, data.Video);
        return;
    }
    // Type 6 gives "c_erge" at index 0; at index 1 the reading starts at once.
    const std::string titleVoice = curChapterIndex == 0 ? GetTitleVoice(data.Type) : "";
    if (titleVoice.empty()) {
        panel->PlayContentVoice();
        return;
    }
    AudioManager::instance()->AsynPlaySound(titleVoice, nullptr, Guard([this, serial] {
                                                if (serial != m_stepSerial)
                                                    return;
                                                if (UI::CkczPanel* p = Panel())
                                                    p->PlayContentVoice();
                                            }));
}

void CkczController::EndChapter() {
    // Makes a title voice still playing stale before the panel goes.
    ++m_stepSerial;
    ChapterController::EndChapter();
    UIPanelManager::instance()->DestroyPanel<UI::CkczPanel>();
}

}  // namespace Hotfix::Manager
