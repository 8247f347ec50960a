// The start screen: consent first, the logo page, the catalogue check and update with the bar,
// the start content brought onto the device before the one hand-over, the dialog with the cause
// and a retry after a failed check or content that cannot load, and the log console behind the
// logo.
#include <gtest/gtest.h>

#include <fstream>

#include "app/startup/launch.h"
#include "app/startup/local_launch.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/assets/sha256.h"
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
    local_launcher()->StartGame = [&] {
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
    local_launcher()->OnLocalStart();
    EXPECT_TRUE(shown(S + "/AgreeDialog"));
    frames(3);
    EXPECT_EQ(fetcher_->pending(), 0u);
    command("tap " + S + "/AgreeDialog/First/Confirm");
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; }));
    EXPECT_FALSE(shown(S + "/AgreeDialog"));
}

TEST_F(StartScreen, DestroyingTheScreenClearsTheLauncherAndStopsItsWork) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    // Only the screen holds its template's pictures: Launch, which lasts the whole run, has
    // given the loaded template back. What stays loaded is the back key's dialog, which
    // LocalReturn keeps for the whole run.
    EXPECT_EQ(assets_->loaded_object_count(), 1u);
    press_start();
    at(S)->destroy();
    frames(1);
    EXPECT_EQ(local_launcher(), nullptr);
    EXPECT_EQ(fetcher_->pending(), 0u) << "the check is cancelled with its screen";
    frames(3);
    EXPECT_EQ(start_game_calls_, 0);
}

// A remote pack whose bundle "hall" holds the class table; `bundle` receives the bundle's bytes.
std::string catalog_with_class_table(const std::string& version, std::string* bundle) {
    BundleWriter writer;
    const std::string table = R"([{"ClassID": 1001}])";
    writer.add("ClassTable", "ClassTable", "text",
               std::as_bytes(std::span(table.data(), table.size())));
    const auto bytes = writer.finish();
    bundle->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const Catalog catalog(
        version, {{"hall", "bundles/hall.bundle", bundle->size(), sha256_hex(*bundle), {}}},
        {{"ClassTable", "ClassTable", "text", "hall", {"ReadHall"}}});
    return catalog.to_json();
}

// Bundles that fail their check (here: a server handing out other bytes) must not end in a
// silent screen: the dialog names the cause, nothing is handed over, and its one button checks
// again; the start goes on once the content arrives whole.
TEST_F(StartScreen, StartContentThatCannotLoadShowsTheCauseAndARetry) {
    ASSERT_TRUE(open_start_screen(with_consent(empty_catalog("3"))));
    std::string bundle;
    const std::string catalog = catalog_with_class_table("4", &bundle);
    press_start();
    fetcher_->answer_ok(catalog);  // the check
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; })) << "no update";
    fetcher_->answer_ok(catalog);  // the update
    ASSERT_TRUE(run_until([this] {
        return fetcher_->next_url().find("hall.bundle") != std::string::npos;
    })) << "the class table's bundle is not fetched";
    std::string damaged = bundle;
    damaged.back() ^= 0x01;
    fetcher_->answer_ok(damaged);
    ASSERT_TRUE(run_until([this] { return shown(S + "/Retry"); }));
    const std::string message = text_at(S + "/Retry/Message");
    EXPECT_NE(message.find(LocalLaunch::kContentFailedText), std::string::npos) << message;
    EXPECT_NE(message.find("SHA-256"), std::string::npos) << message;
    frames(5);
    EXPECT_EQ(start_game_calls_, 0);
    EXPECT_FALSE(log_->contains("加载热更代码"));

    command("tap " + S + "/Retry/RetryBtn");
    ASSERT_TRUE(run_until([this] { return fetcher_->pending() == 1; }));
    EXPECT_FALSE(shown(S + "/Retry"));
    fetcher_->answer_ok(catalog);  // the check: nothing changed this time
    ASSERT_TRUE(run_until(
        [this] { return fetcher_->next_url().find("hall.bundle") != std::string::npos; }));
    fetcher_->answer_ok(bundle);
    ASSERT_TRUE(run_until([this] { return start_game_calls_ > 0; }));
    EXPECT_FALSE(shown(S + "/Retry"));
    EXPECT_TRUE(assets_->is_on_device("ClassTable"));
    frames(3);
    EXPECT_EQ(start_game_calls_, 1);
}

// Content already on the device is checked there and handed over at once, with no fetch.
TEST_F(StartScreen, StartContentOnTheDeviceHandsOverAtOnce) {
    std::string bundle;
    const std::string catalog = catalog_with_class_table("4", &bundle);
    ASSERT_TRUE(open_start_screen(with_consent(catalog)));
    const auto cat = Catalog::parse(catalog, nullptr);
    const auto cached = std::filesystem::path(dir_.file("data")) / "content" / "bundles" /
                        (cat->find_bundle("hall")->sha256 + ".bundle");
    std::filesystem::create_directories(cached.parent_path());
    std::ofstream(cached, std::ios::binary) << bundle;
    press_start();
    fetcher_->answer_ok(catalog);
    ASSERT_TRUE(run_until([this] { return start_game_calls_ > 0 || fetcher_->pending() > 0; }));
    EXPECT_EQ(start_game_calls_, 1);
    EXPECT_EQ(fetcher_->pending(), 0u);
}

}  // namespace
}  // namespace pelumo::startup_testing
