// The start screen: consent first, the logo page, the catalogue check and update with the bar,
// the one hand-over, the retry after a failed check, and the log console behind the logo.
#include <gtest/gtest.h>

#include "app/startup/launch.h"
#include "app/startup/local_launch.h"
#include "engine/platform/stored_settings.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "startup_fixture.h"

namespace pelumo::startup_testing {
namespace {

const std::string S = kScreen;

class StartScreen : public StartupTest {
protected:
    bool start_enabled() const {
        auto* b = at(S + "/Logo/StartBtn")->get_component<Button>();
        return b->interactable();
    }
    float bar() const {
        return at(S + "/LocalLoadingTF/Loading")->get_component<Slider>()->value();
    }
    std::string percent() const { return text_at(S + "/LocalLoadingTF/LoadingPerText"); }
    // Taps start and waits for the catalogue check to ask the remote content.
    void press_start() {
        command("tap " + S + "/Logo/StartBtn");
        ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; })) << "no check started";
    }
};

TEST_F(StartScreen, FirstStartAsksForConsentBeforeAnythingElse) {
    ASSERT_TRUE(open_start_screen());
    EXPECT_TRUE(shown(S + "/AgreeDialog/First"));
    EXPECT_FALSE(shown(S + "/AgreeDialog/Second"));
    EXPECT_FALSE(shown(S + "/Logo"));
    EXPECT_FALSE(shown(S + "/LocalLoadingTF"));
    EXPECT_FALSE(shown("DevConsole"));

    command("tap " + S + "/AgreeDialog/First/Confirm");
    EXPECT_TRUE(log_->contains("同意了隐私"));
    EXPECT_FALSE(shown(S + "/AgreeDialog"));
    EXPECT_TRUE(shown(S + "/Logo"));
    // Written to disk at once, as the text "true".
    StoredSettings reread(platform_->settings().file());
    EXPECT_EQ(reread.get_string("PeLumo_PrivateStatus"), "true");
    // The check waits for the start button.
    frames(5);
    EXPECT_EQ(fetcher_->pending(), 0u);
    EXPECT_FALSE(shown(S + "/LocalLoadingTF"));
}

TEST_F(StartScreen, StoredConsentShowsTheLogoPageAtOnce) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    EXPECT_TRUE(shown(S + "/Logo"));
    EXPECT_FALSE(shown(S + "/AgreeDialog"));
    EXPECT_FALSE(log_->contains("检查本地隐私同意界面"));
}

TEST_F(StartScreen, TheEleventhPressOnTheLogoRevealsTheLogConsole) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    for (int i = 0; i < 10; ++i) command("tap " + S + "/Logo/LogoBtn");
    EXPECT_FALSE(shown("DevConsole"));
    command("tap " + S + "/Logo/LogoBtn");
    EXPECT_TRUE(shown("DevConsole"));
}

TEST(PercentText, IsTheTruncatedWholePercent) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0%"},    {0.5f, "50%"},  {1.0f, "100%"},
        {0.999f, "99%"}, {0.29f, "29%"}, {0.014f, "1%"},
    };
    for (const auto& [v, shown] : cases) EXPECT_EQ(LocalLaunch::PercentText(v), shown) << v;
}

TEST_F(StartScreen, NothingToUpdateHandsOverOnceInTheSameCallback) {
    ASSERT_TRUE(open_start_screen(with_consent(empty_catalog("3"))));
    std::string percent_at_hand_over;
    bool no_update_logged_first = false;
    Launch::LocalLauncher->StartGame = [&] {
        ++start_game_calls_;
        percent_at_hand_over = percent();
        no_update_logged_first = log_->contains("不需要更新") && log_->contains("加载热更代码");
    };
    press_start();
    EXPECT_TRUE(log_->contains("本地启动"));
    EXPECT_TRUE(shown(S + "/LocalLoadingTF"));
    EXPECT_EQ(percent(), "0%");
    EXPECT_FALSE(start_enabled()) << "the start button stays usable during the check";

    fetcher_->answer_ok(empty_catalog("3"));
    ASSERT_TRUE(run_until([this] { return start_game_calls_ > 0; }));
    EXPECT_EQ(percent_at_hand_over, "100%");
    EXPECT_TRUE(no_update_logged_first);
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    EXPECT_TRUE(run_until([this] { return log_->contains("xx:builtin 1"); }))
        << "the Version text is written once it arrives";

    // Pressing start again does nothing: the button stays disabled after the hand-over.
    command("tap " + S + "/Logo/StartBtn");
    frames(5);
    EXPECT_EQ(start_game_calls_, 1);
    EXPECT_EQ(log_->count("本地启动"), 1u);
    EXPECT_EQ(fetcher_->pending(), 0u);
}

TEST_F(StartScreen, AFailedCheckStopsWithAFullBarAndOffersARetry) {
    ASSERT_TRUE(open_start_screen(with_consent(empty_catalog("3"))));
    press_start();
    fetcher_->answer_error("connection refused");
    ASSERT_TRUE(run_until([this] { return log_->contains("检查更新失败"); }));
    EXPECT_EQ(percent(), "100%");
    frames(5);
    EXPECT_EQ(start_game_calls_, 0);
    EXPECT_FALSE(log_->contains("加载热更代码"));
    ASSERT_TRUE(shown(S + "/Retry"));

    command("tap " + S + "/Retry/RetryBtn");
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; }));
    EXPECT_FALSE(shown(S + "/Retry"));
    EXPECT_EQ(percent(), "0%");
    fetcher_->answer_ok(empty_catalog("3"));
    ASSERT_TRUE(run_until([this] { return start_game_calls_ > 0; }));
    frames(3);
    EXPECT_EQ(start_game_calls_, 1);
}

// A changed catalogue is updated with the bar following the download, frame by frame; the
// hand-over follows whether the update worked or not.
class CatalogueUpdate : public StartScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(CatalogueUpdate, FollowsTheDownloadThenHandsOver) {
    const bool update_works = GetParam();
    ASSERT_TRUE(open_start_screen(with_consent()));
    press_start();
    fetcher_->answer_ok(empty_catalog("4"));
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; })) << "no update";
    EXPECT_TRUE(log_->contains("需要更新:1等待更新完成name is：content"));
    EXPECT_TRUE(log_->contains("Update:content"));

    fetcher_->progress(50, 100);
    frames(2);
    EXPECT_EQ(percent(), "50%");
    fetcher_->progress(999, 1000);
    frames(2);
    EXPECT_EQ(percent(), "99%");
    EXPECT_EQ(start_game_calls_, 0);
    EXPECT_FALSE(start_enabled());

    if (update_works)
        fetcher_->answer_ok(empty_catalog("4"));
    else
        fetcher_->answer_error("reset by peer");
    ASSERT_TRUE(run_until([this] { return start_game_calls_ > 0; }));
    EXPECT_EQ(log_->contains("Update Failed!!!"), !update_works);
    const std::size_t end = log_->find("Update End，Try To Do Next");
    const std::size_t over = log_->find("status is Downloading Over...");
    const std::size_t dl_end = log_->find("DownLoad End");
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end, over);
    EXPECT_LT(over, dl_end);
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    EXPECT_EQ(percent(), "99%") << "the text keeps its last value";
    EXPECT_EQ(assets_->catalog_version("content"), update_works ? "4" : "");
    frames(3);
    EXPECT_EQ(start_game_calls_, 1);
}

INSTANTIATE_TEST_SUITE_P(WorksOrFails, CatalogueUpdate, ::testing::Bool());

TEST_F(StartScreen, StartWithoutConsentAsksFirstThenChecks) {
    // The logo page can be reached without consent only through code; the start still asks.
    ASSERT_TRUE(open_start_screen());
    Launch::LocalLauncher->OnLocalStart();
    EXPECT_TRUE(shown(S + "/AgreeDialog"));
    frames(3);
    EXPECT_EQ(fetcher_->pending(), 0u);
    command("tap " + S + "/AgreeDialog/First/Confirm");
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; }));
    EXPECT_FALSE(shown(S + "/AgreeDialog"));
}

TEST_F(StartScreen, DestroyingTheScreenClearsTheLauncherAndStopsItsWork) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    press_start();
    at(S)->destroy();
    frames(1);
    EXPECT_EQ(Launch::LocalLauncher, nullptr);
    EXPECT_EQ(fetcher_->pending(), 0u) << "the check is cancelled with its screen";
    frames(3);
    EXPECT_EQ(start_game_calls_, 0);
}

}  // namespace
}  // namespace pelumo::startup_testing
