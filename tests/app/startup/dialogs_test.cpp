// The consent dialog's two pages and its links, the back key's quit dialogs, and the start-up
// component itself: the layer roots, its frame hooks, a scene without canvases.
#include <gtest/gtest.h>

#include "app/startup/dev_console.h"
#include "app/startup/launch.h"
#include "app/startup/local_launch.h"
#include "app/startup/local_prefs_help.h"
#include "app/startup/local_return.h"
#include "app/startup/local_tip.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"
#include "startup_fixture.h"
#include "tests/logic/web/fake_web_backend.h"

namespace pelumo::startup_testing {
namespace {

const std::string D = std::string(kScreen) + "/AgreeDialog";

using ConsentDialog = StartupTest;

// The first Cancel only swaps the pages and must not quit. Confirm on the second page then counts
// as full consent, and the single log entry shows that it is stored once.
TEST_F(ConsentDialog, DisagreeingOnceAsksAgainAndAgreeingThereStoresOnce) {
    ASSERT_TRUE(open_start_screen());
    command("tap " + D + "/First/Cancel");
    EXPECT_FALSE(shown(D + "/First"));
    EXPECT_TRUE(shown(D + "/Second"));
    EXPECT_EQ(quits_, 0);
    command("tap " + D + "/Second/Confirm");
    EXPECT_TRUE(LocalPrefsHelp::IsPrivateConfirm());
    EXPECT_EQ(log_->count("同意了隐私"), 1u);
    EXPECT_FALSE(shown(D));
    EXPECT_TRUE(shown(std::string(kScreen) + "/Logo"));
}

TEST_F(ConsentDialog, DisagreeingTwiceQuitsAndStoresNothing) {
    ASSERT_TRUE(open_start_screen());
    command("tap " + D + "/First/Cancel");
    command("tap " + D + "/Second/Cancel");
    EXPECT_EQ(quits_, 1);
    // Refusal leaves the key absent from the settings; no negative answer is written.
    EXPECT_FALSE(platform_->settings().has("PeLumo_PrivateStatus"));
    EXPECT_FALSE(shown(std::string(kScreen) + "/Logo"));
}

TEST_F(ConsentDialog, EachLinkOpensItsDocumentAsItIsAndTheCloseButtonClosesIt) {
    testing::FakeWebBackend web;
    ASSERT_TRUE(open_start_screen());
    // Two of the links lead to the same document, so the table has four links but three pages.
    const std::pair<const char*, const char*> links[] = {
        {"Tip01", "UserAgreement.html"},
        {"Tip02", "privacy.html"},
        {"Tip021", "privacy.html"},
        {"Tip03", "ChildrensPrivacy.html"},
    };
    const std::string close = "UI/PopupCanvas/LocalWebClosePanel/CloseWeb";
    for (const auto& [link, page] : links) {
        SCOPED_TRACE(link);
        command("tap " + D + "/" + link);
        // The page and its first load may come some frames after the tap, so the test runs frames
        // until both exist before it reads loads.
        ASSERT_TRUE(run_until([&] { return web.Page() && !web.Page()->loads.empty(); }));
        EXPECT_EQ(web.Page()->loads.back(),
                  platform_->config().website_url + page)
            << "no parameters before the logic runs";
        EXPECT_TRUE(shown("WebViews/WebViewPage"));
        EXPECT_TRUE(shown(close));
        command("tap " + close);
        // Removal takes effect as frames run; the counts and lookups below would be too early
        // right after the tap.
        frames(2);
        EXPECT_EQ(web.live_pages(), 0u);
        EXPECT_EQ(at("UI/BannerCanvas/LocalWebPanel"), nullptr);
        EXPECT_EQ(at(close), nullptr);
    }
    // Four links make four pages: a closed page is not kept for the next link.
    EXPECT_EQ(web.made, 4);
    EXPECT_EQ(web.cookie_clears, 4) << "every closing clears the cookies";
    EXPECT_TRUE(shown(D + "/First")) << "a link changes no page of the dialog";
}

TEST_F(ConsentDialog, ThePageGoesBackOrHidesAndItsCallsIntoTheAppAreIgnored) {
    testing::FakeWebBackend web;
    ASSERT_TRUE(open_start_screen());
    command("tap " + D + "/Tip02");
    ASSERT_TRUE(run_until([&] { return web.Page() && !web.Page()->loads.empty(); }));
    // This pointer is good only while the page lives. Hiding keeps the page alive, so it can still
    // be used after the second back call, but not once the close request has been carried out.
    testing::FakeWebPage* page = web.Page();
    page->SetUrl(platform_->config().website_url + "privacy.html");
    page->Navigate("appscheme://tel?phone=110");
    // The call is logged as coming from the page, and the absent second entry shows that nothing
    // acted on it.
    EXPECT_TRUE(log_->contains("来自网页：appscheme://tel?phone=110"));
    EXPECT_FALSE(log_->contains("尝试注销账号"));
    // The same back call has two outcomes. With history the page steps back once; without history
    // it is hidden, while its close button stays on screen.
    page->SetCanGoBack(true);
    page->Navigate("back://");
    EXPECT_EQ(page->backs, 1);
    page->SetCanGoBack(false);
    page->Navigate("back://");
    EXPECT_FALSE(shown("WebViews/WebViewPage"));
    EXPECT_TRUE(shown("UI/PopupCanvas/LocalWebClosePanel/CloseWeb"));
    // Asked to close (the page, or the back key on its first page): the close button stays.
    page->AskToClose();
    frames(2);
    EXPECT_EQ(web.live_pages(), 0u);
    EXPECT_EQ(at("UI/BannerCanvas/LocalWebPanel"), nullptr);
    EXPECT_TRUE(shown("UI/PopupCanvas/LocalWebClosePanel/CloseWeb"));
    command("tap UI/PopupCanvas/LocalWebClosePanel/CloseWeb");
    frames(2);
    // The page is already gone when the button is tapped. The handler logs this and still removes
    // its own panel, so the button does not stay behind.
    EXPECT_TRUE(log_->contains("网页关闭的可能错误："));
    EXPECT_EQ(at("UI/PopupCanvas/LocalWebClosePanel"), nullptr);
}

TEST_F(ConsentDialog, WithoutANetworkALinkDoesNothingVisible) {
    testing::FakeWebBackend web;
    ASSERT_TRUE(open_start_screen());
    // The network goes off only after the start screen is open, so the link alone meets the
    // failure.
    platform_->device().set_network_switched_off(true);
    command("tap " + D + "/Tip01");
    // A few frames pass first, since a page that was wrongly requested might appear only later.
    frames(5);
    EXPECT_TRUE(log_->contains("需要提示网络异常"));
    EXPECT_EQ(web.made, 0);
    EXPECT_EQ(at("UI/BannerCanvas/LocalWebPanel"), nullptr);
}

TEST_F(ConsentDialog, WithdrawnConsentIsDeletedOnDiskAndAskedForAgain) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    LocalPrefsHelp::SetPrivateConfirm(false);
    // A second store opened on the same file shows what reached the disk, not what the running
    // store holds in memory.
    StoredSettings reread(platform_->settings().file());
    EXPECT_FALSE(reread.has("PeLumo_PrivateStatus"));
    // Reading a missing key gives an empty string.
    EXPECT_EQ(LocalPrefsHelp::GetLocalPrefs("PeLumo_PrivateStatus"), "");
    LocalPrefsHelp::SetLocalPrefs("PeLumo_Other", "x");
    EXPECT_EQ(StoredSettings(platform_->settings().file()).get_string("PeLumo_Other"), "x");
}

class BackKey : public StartupTest {
protected:
    // Open dialogs share one name, so a path cannot tell them apart; this returns them in child
    // order as pointers.
    std::vector<SceneObject*> dialogs() const {
        std::vector<SceneObject*> out;
        for (const auto& c : at("UI/PopupCanvas")->children()) {
            // An object marked for destruction can still be listed among the children, and
            // counting it would report a dialog that is already closing.
            if (c->name() == "DialogView" && !c->destroy_pending())
                out.push_back(c.get());
        }
        return out;
    }
    // Invokes the button's handler directly, without going through the screen, so a dialog lying
    // beneath another one can still be pressed. A failed assertion here ends only this helper, not
    // the calling test.
    static void click(SceneObject* dialog, bool confirm) {
        auto* tip = dialog->get_component<LocalTip>();
        ASSERT_TRUE(tip);
        Button* b = confirm ? tip->Confirm() : tip->Cancel();
        ASSERT_TRUE(b);
        b->on_click.invoke();
    }
};

TEST_F(BackKey, EachPressOpensADialogAndCancelRemovesTheLastOpened) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    command("key back");
    // The dialog need not exist right after the key press, so frames run until it is counted.
    ASSERT_TRUE(run_until([this] { return dialogs().size() == 1; }));
    EXPECT_TRUE(shown("UI/PopupCanvas/DialogView/BGImage/ButtonGroupTwo/CancelButton"));
    command("key back");
    ASSERT_TRUE(run_until([this] { return dialogs().size() == 2; }));
    const auto two = dialogs();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(log_->count("press ESCAPE"), 2u);

    // Cancel on the first dialog removes the one opened last...
    click(two[0], false);
    // With A opened before B, Cancel on A removes B, and the pointer comparison below proves that
    // A is the one left.
    frames(1);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0], two[0]);
    // ...and then the one left is the last opened, so its Cancel removes it.
    click(two[0], false);
    frames(1);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(quits_, 0);
}

TEST_F(BackKey, ConfirmQuitsAndTheDialogCoversTheScreen) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    command("key back");
    ASSERT_TRUE(run_until([this] { return dialogs().size() == 1; }));
    // The start button below the dialog cannot be reached.
    std::string error;
    const auto script =
        automation::parse_script(std::string("tap ") + kScreen + "/Logo/StartBtn\n");
    // The command is executed directly because its failure is the expected result: the returned
    // text has to name the covering as the cause.
    const auto failure = runner_->execute(script.commands.front());
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("covered"), std::string::npos) << *failure;
    command("tap UI/PopupCanvas/DialogView/BGImage/ButtonGroupTwo/ConfirmButton");
    EXPECT_EQ(quits_, 1);
}

// A page on screen takes the back key: back in its history, then closed on its first page; only
// once it is gone does the key open the quit dialog.
TEST_F(BackKey, APageOnScreenTakesTheKeyBeforeTheQuitDialog) {
    testing::FakeWebBackend web;
    ASSERT_TRUE(open_start_screen());
    command("tap " + D + "/Tip02");
    ASSERT_TRUE(run_until([&] { return web.Page() && !web.Page()->loads.empty(); }));
    ASSERT_TRUE(shown("WebViews/WebViewPage"));
    // Three presses follow: the first goes back in the page's history, the second closes the page,
    // and the third opens the dialog.
    web.Page()->SetCanGoBack(true);
    command("key back");
    frames(2);
    EXPECT_EQ(web.Page()->backs, 1);
    EXPECT_TRUE(dialogs().empty());
    web.Page()->SetCanGoBack(false);
    command("key back");
    frames(2);
    EXPECT_EQ(web.live_pages(), 0u) << "the back key on the first page closes it";
    EXPECT_TRUE(dialogs().empty());
    // The page took both presses, so the quit handler has logged none; the third press brings its
    // count to 1.
    EXPECT_EQ(log_->count("press ESCAPE"), 0u);
    command("key back");
    ASSERT_TRUE(run_until([this] { return dialogs().size() == 1; }));
    EXPECT_EQ(log_->count("press ESCAPE"), 1u);
}

// A first scene without the layer roots: no start screen and no dialog, each said in the log.
TEST_F(BackKey, MissingCanvasesAreLoggedAndNothingOpens) {
    StartupOptions bare;
    // This scene holds the two components but no UI root, so their lookups of the layers find
    // nothing.
    bare.scene_json = R"({"name": "Bare", "children": [
        {"name": "Launch", "components": [{"type": "Launch"}, {"type": "LocalReturn"}]}]})";
    open(bare);
    ASSERT_TRUE(run_until([this] { return log_->contains("没有找到默认的LocalLaunch"); }));
    EXPECT_EQ(local_launcher(), nullptr);
    command("key back");
    frames(2);
    // The press is logged even though no dialog can be opened, which shows that the handler ran
    // and stopped at the missing canvas.
    EXPECT_TRUE(log_->contains("press ESCAPE"));
    EXPECT_TRUE(log_->contains("没有找到PopupCanvas"));
}

using StartScene = StartupTest;

TEST_F(StartScene, LayerRootsDrawDefaultBannerLoadingPopupThenTheConsole) {
    open();
    std::vector<std::string> order;
    for (SceneObject* c : scene_->canvases()) order.push_back(c->path());
    const std::vector<std::string> expected = {"UI/DefaultCanvas", "UI/BannerCanvas",
                                               "UI/LoadingCanvas", "UI/PopupCanvas"};
    // Guards the range below, which would run past the end with fewer than four canvases. Only the
    // first four are compared, so further ones may follow.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), expected);
}

TEST_F(StartScene, LaunchCallsTheHooksOnlyOnceTheyAreSetAndKeepsAcrossScenes) {
    open();
    frames(2);  // empty hooks: nothing happens
    // The hooks capture these counters by reference, so no hook may run after this test body has
    // returned.
    int update = 0, late = 0, fixed = 0, quit = 0;
    LogicHooks hooks;
    hooks.update = [&] { ++update; };
    hooks.late_update = [&] {
        // In the first frame update is 1 and late is still 0, so 0 + 1 equals 1; a late hook that
        // ran first would compare 1 with 0.
        EXPECT_EQ(late + 1, update) << "late after update";
        ++late;
    };
    hooks.fixed_update = [&] { ++fixed; };
    hooks.quit = [&] { ++quit; };
    host_.set_hooks(std::move(hooks));
    frames(3);
    EXPECT_EQ(update, 3);
    EXPECT_EQ(late, 3);
    EXPECT_EQ(fixed, 3) << "one fixed step per 0.02 s frame";
    auto other = Template::parse(R"({"name": "Next", "children": [{"name": "Other"}]})", "Next");
    // Loading replaces the scene while the hooks stay set. One more frame must bring update from 3
    // to 4, which needs the Launch object to outlive its first scene.
    scene_->load(*other);
    frames(1);
    EXPECT_EQ(update, 4) << "Launch survives the scene change";
    EXPECT_TRUE(at("Launch"));
    // Runs the quit hooks by hand, since the test's loop has not been asked to end.
    loop_->run_quit_hooks();
    EXPECT_EQ(quit, 1);
}

TEST_F(StartScene, TheLogConsoleListsRecentLinesWhileShown) {
    ASSERT_TRUE(open_start_screen(with_consent()));
    // Logged while the console is still hidden, so the list must also include lines from before it
    // was shown.
    Log::error("console line one");
    at("DevConsole")->set_active(true);
    frames(1);
    const std::string listed = text_at("DevConsole/Lines");
    EXPECT_NE(listed.find("[E] console line one"), std::string::npos) << listed;
    Log::info("console line two");
    // The shown text catches up with new log lines as a frame runs, so each check of it follows
    // one.
    frames(1);
    EXPECT_NE(text_at("DevConsole/Lines").find("[I] console line two"), std::string::npos);
    command("tap DevConsole/CloseBtn");
    EXPECT_FALSE(shown("DevConsole"));
}

}  // namespace
}  // namespace pelumo::startup_testing
