/*
 * Runs the guided reading as a chain of callbacks: the start sound leads to the cover, the cover's
 * narration to the content part, and a page's narration to OnReadEnd, which shows the extras and
 * the hint hand. One content view is created for the first page and reused until EndChapter. A
 * forward action captures the screen into a book, fills the next page beneath it and turns the
 * leaf; only after that does ContinueAfterTurn move the step on and start the reading. AniLock
 * covers the time between, so a second tap cannot start another turn.
 */
#include "logic/study/chapters/qlqs/qlqs_controller.h"

#include "engine/core/log.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/chelps.h"
#include "logic/core/time_manager.h"
#include "logic/core/utools.h"
#include "logic/media/audio_manager.h"
#include "logic/ui/book_panel.h"
#include "logic/ui/tutorial_panel.h"
#include "logic/ui/ui_view_manager.h"

namespace Hotfix::Manager {

namespace {

constexpr double kHintHandDelay = 3.0;
constexpr int kFramesAfterTurn = 2;

std::vector<std::string> Paths(const std::string& list) {
    return CHelps::GetPaths(list).value_or(std::vector<std::string>{});
}

UI::TutorialPanel* Tutorial() {
    return dynamic_cast<UI::TutorialPanel*>(UI::UIHelper::GetTopPanel());
}

}  // namespace

void QlqsController::OnChapterInfoLoaded(const std::string& chapterInfo) {
    std::vector<Data::QlqsChData> steps;
    try {
        steps = Data::ParseQlqsSteps(chapterInfo);
    } catch (const std::exception& e) {
        pelumo::Log::error(std::string("诵读章节数据解析失败：") + e.what());
        FailChapter();
        return;
    }
    AniLock = false;
    SetChpterDataList(steps);
    ShowChapterPanel<UI::QlqsPanel>();
}

void QlqsController::PlayStartSound() {
    AudioManager::instance()->AsynPlaySound(kStartSound, nullptr, Guard([this] {
                                                pelumo::Log::info("sound end");
                                                EnterCoverPart();
                                            }));
}

void QlqsController::EnterCoverPart() {
    if (UI::QlqsPanel* panel = Panel())
        panel->SetCoverActive("《" + classData.Title + "》", classData.Des, classData.CoverPath);
    AudioManager::instance()->PlaySoundArray(Paths(classData.VoicePath),
                                             Guard([this] { EnterContentPart(); }));
}

void QlqsController::StartContent(const std::any& data) {
    ChapterController::StartContent(data);
    const auto* page = std::any_cast<Data::QlqsChData>(&data);
    if (!page) {
        pelumo::Log::error("逻辑错误，无法开始章节");
        return;
    }
    // StartRead plays what UpdateContentView stores, so the order is fixed; without a panel there
    // may be no view yet, and then nothing is read.
    UpdateContentView(page);
    if (contentView)
        contentView->StartRead();
}

// Returns the blocks only when the whole file can be used: one skipped entry among ten discards
// the other nine, and so does a mismatch with the page's text. An empty result costs just the red
// marking.
std::vector<pelumo::SubtitleBlock> QlqsController::PageSubtitles(
    const Data::QlqsChData& page) const {
    if (page.Srt.empty())
        return {};
    auto text = DynamicSourceManager::instance()->GetCacheAsset<pelumo::TextAsset>(page.Srt);
    if (!text) {
        pelumo::Log::warn("字幕文件没有找到，本页不显示红字：" + page.Srt);
        return {};
    }
    pelumo::SubRipResult parsed = pelumo::parse_subrip(text->text(), page.Srt);
    if (parsed.blocks.empty() || parsed.skipped > 0) {
        pelumo::Log::warn("字幕文件无法解析，本页不显示红字：" + page.Srt);
        return {};
    }
    if (!Data::SubtitlesMatchText(page.StrContent, Data::CaculateWordTimeArray(parsed.blocks))) {
        pelumo::Log::warn("字幕跟本页文字不匹配，本页不显示红字：" + page.Srt);
        return {};
    }
    return std::move(parsed.blocks);
}

void QlqsController::UpdateContentView(const Data::QlqsChData* chdata) {
    if (!chdata) {
        pelumo::Log::error("不合理的异常数据，提示使用");
        return;
    }
    UI::QlqsPanel* panel = Panel();
    if (!panel)
        return;
    // Made once, on the first page that finds the panel; later pages refill it. The tutorial panel
    // is looked up at each call, since the top panel may have changed by then.
    if (!contentView) {
        contentView =
            UIViewManager::instance()->CreateView<UI::QlqsContentView>(panel->GetContentPart());
        contentView->stopHintHand = [] {
            if (UI::TutorialPanel* t = Tutorial())
                t->StopPlayTipHand();
        };
    }
    contentView->UpdateContentView(chdata->PicPath,
                                   Data::QlqsPageTitle(chdata->ChType, classData.Title));
    contentView->HideExtras();
    contentView->UpdateReadArticle(chdata->AlignType, chdata->StrContent, PageSubtitles(*chdata),
                                   GetIndexStr(chdata->Index), Paths(chdata->Voice),
                                   Guard([this] { OnReadEnd(); }));
}

// Runs at the end of the page's clips, after the first reading and after a replay alike. ExtraType
// chooses the extra; a type other than T1, T2 and T4 shows none.
void QlqsController::OnReadEnd() {
    FinishCurrentStep();
    const std::any* data = GetCurrentChData();
    const auto* page = data ? std::any_cast<Data::QlqsChData>(data) : nullptr;
    if (page && contentView) {
        const std::vector<std::string> parts = Paths(page->ExtraParams);
        if (page->ExtraType == "T2") {
            if (parts.size() > 1)
                contentView->SetExtraWordsActive(
                    parts.front(), std::vector<std::string>(parts.begin() + 1, parts.end()));
        } else if (page->ExtraType == "T1") {
            // T1 may carry a position: a clip and "120_-40" split into 120 and -40 and place the
            // button there. In any other shape the whole ExtraParams is taken as the clip and the
            // button sits at (0, 210).
            std::vector<std::string> xy;
            if (parts.size() == 2)
                xy = Tool::UTools::GetSplitStringList(parts[1], '_')
                         .value_or(std::vector<std::string>{});
            if (parts.size() == 2 && xy.size() == 2) {
                contentView->SetExtraVoicePos(xy[0], xy[1]);
                contentView->SetExtraVoiceActive(true, parts[0]);
            } else {
                contentView->SetExtraVoicePos(0, 210);
                contentView->SetExtraVoiceActive(true, page->ExtraParams);
            }
        } else if (page->ExtraType == "T4") {
            contentView->SetExtraVoiceActive(false, "");
            contentView->SetMultiVoices(true);
            contentView->AddMultiVoices(parts);
        }
    }
    if (contentView) {
        // The lock goes so that a tap can replay the page. The marking is stopped before the plain
        // text is put back, as an entry still waiting in the list would colour it again in the
        // next Update.
        contentView->repeatLock = false;
        contentView->bShow = false;
        contentView->ResetContentStr(contentView->curShowString);
    }
    pelumo::Log::info("准备手势");
    UI::QlqsPanel* panel = Panel();
    if (UI::TutorialPanel* t = Tutorial(); t && panel)
        t->PlayTipHandAtUIPos(panel->GetHandPointTf(), kHintHandDelay);
}

void QlqsController::DoForwardAction() {
    if (AniLock) {
        pelumo::Log::info("防止快速点击，锁住");
        // The tap moved nothing on, so it is no skip either.
        if (studyFlag == kPlaying && fastContinueCount > 0)
            --fastContinueCount;
        return;
    }
    AniLock = true;
    AudioManager::instance()->StopSoundArray(false);
    PlayBookAni(Guard([this] { ContinueAfterTurn(); }));
}

void QlqsController::PlayBookAni(HotCallback<> callback) {
    // A turn that cannot be shown is not fatal: the book goes away and the callback still runs,
    // which releases AniLock and tries the next step.
    auto fail = [callback](const std::string& why) {
        pelumo::Log::error("ex:" + why);
        UIPanelManager::instance()->DestroyPanel<UI::BookPanel>();
        TimeManager::instance()->AddFrameCountAction(kFramesAfterTurn, callback);
    };
    UI::UIHelper::ShowPanel<UI::BookPanel>(GuardOr(
        [this, callback, fail](UI::BookPanel* book) {
            UI::QlqsPanel* panel = Panel();
            pelumo::SceneObject* root = book ? book->transform() : nullptr;
            pelumo::SceneObject* parent = root ? root->parent() : nullptr;
            const std::any* next = GetNextChData();
            const auto* page = next ? std::any_cast<Data::QlqsChData>(next) : nullptr;
            if (!panel || !root || !parent || !page) {
                fail(!page ? "no next page" : "the book has no place on the screen");
                return;
            }
            // The right page over the screen, the left one beyond its left edge.
            root->rect().set_anchors({0, 0}, {1, 1});
            root->rect().set_pivot({0.5f, 0.5f});
            root->rect().set_offset_max({0, 0});
            // With a parent 1000 wide the left edge goes to -1000 while the right edge stays at
            // the parent's, so the book is 2000 wide and its right half covers the screen.
            root->rect().set_offset_min({-parent->rect().rect().width, 0});
            book->InitOrigin();
            // For the capture the text is hidden and the book sits behind its siblings. It has to
            // happen before UpdateContentView below replaces the old page.
            if (contentView)
                contentView->SetCurUserTextVisible(false);
            root->set_as_first_sibling();
            book->UpdatePagesByCurrentScreen();
            if (contentView)
                contentView->SetCurUserTextVisible(true);
            if (book->TotalPageCount() == 0) {
                fail("the screen could not be captured");
                return;
            }
            // The new page is laid out under the turning leaf but not read yet; StartContent fills
            // it again and starts the reading.
            UpdateContentView(page);
            AudioManager::instance()->PlayUISound(kFlipSound, true);
            root->set_as_last_sibling();
            // Has to be in place before the flip starts; the callback follows the book's removal
            // by two frames.
            book->OnFlip = [callback] {
                UIPanelManager::instance()->DestroyPanel<UI::BookPanel>();
                TimeManager::instance()->AddFrameCountAction(kFramesAfterTurn, callback);
            };
            book->FlipRightPage();
        },
        [](UI::BookPanel*) { UIPanelManager::instance()->DestroyPanel<UI::BookPanel>(); }));
}

void QlqsController::ContinueAfterTurn() {
    // Released before TryToNext, so a failed step does not leave the forward action locked.
    AniLock = false;
    const std::any* data = nullptr;
    if (!TryToNext(data)) {
        pelumo::Log::error("异常，理论上不存在");
        return;
    }
    StartContent(*data);
    UpdateLefeAndRightArrow();
}

void QlqsController::EndChapter() {
    // The view goes before the panel whose content part it sits on, and the reset lets a later run
    // build a new one on its own panel.
    if (contentView) {
        if (!UIViewManager::instance()->RemoveUIView(contentView.get()))
            pelumo::Log::error("删除特殊的view: contentview 失败。");
        contentView.reset();
    }
    AniLock = false;
    UIPanelManager::instance()->DestroyPanel<UI::BookPanel>();
    UIPanelManager::instance()->DestroyPanel<UI::QlqsPanel>();
    ChapterController::EndChapter();
}

}  // namespace Hotfix::Manager
