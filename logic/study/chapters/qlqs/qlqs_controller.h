// `QlqsController`: chapter kind 1, guided reading on a page-turning book. After its start sound
// "3001" the cover shows the class's picture, title and description while the class's cover
// narration plays; then each step is a page (`QlqsChData`) read aloud with the character being
// read in red (`QlqsContentView`), extras once it has been read, the hint hand, and forward turns
// the page with the page-curl book ("BookTemplte") over a capture of the screen.
#pragma once

#include <memory>

#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/qlqs/qlqs_content_view.h"
#include "logic/study/chapters/qlqs/qlqs_data.h"
#include "logic/study/chapters/qlqs/qlqs_panel.h"

namespace Hotfix::Manager {

class QlqsController : public ChapterController {
public:
    static constexpr const char* kStartSound = "3001";
    static constexpr const char* kFlipSound = "flipbook";

    void EnterCoverPart();
    void UpdateContentView(const Data::QlqsChData* chdata);
    void OnReadEnd();
    void PlayBookAni(HotCallback<> callback);

    std::shared_ptr<UI::QlqsContentView> contentView;
    bool AniLock = false;

protected:
    void OnChapterInfoLoaded(const std::string& chapterInfo) override;
    void PlayStartSound() override;
    void StartContent(const std::any& data) override;
    void EndChapter() override;
    void DoForwardAction() override;

private:
    UI::QlqsPanel* Panel() const { return GetMainPanel<UI::QlqsPanel>(); }
    // The page's subtitles, or none (with a warning naming the file) when they do not parse or
    // do not belong to the page's text.
    std::vector<pelumo::SubtitleBlock> PageSubtitles(const Data::QlqsChData& page) const;
    void ContinueAfterTurn();
};

}  // namespace Hotfix::Manager
