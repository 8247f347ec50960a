// The title screen: the start crystal starts one sign-in check at a time and works again after a
// failed one; the hidden debug target reveals the diagnostics from its eleventh tap on.
#include "logic/hall/logo_panel.h"
#include "engine/ui/pointer_relay.h"
#include "logic/ui/debug_info_panel.h"
#include "signin_fixture.h"

namespace signin {
namespace {

using Hotfix::UI::LogoPanel;

// Drives the title screen on the sign-in fixture's engine and in-process server, working its
// buttons directly and then running frames until an outcome shows. Show opens the panel and waits
// for its callback; Press sends one pointer-down, and the checks on `btnlock` right after it run
// before another frame does. Tests that press start store a sign-in first and open the curtain
// before the title screen, because entering the hall depends on the curtain. Outcomes are read
// from hallStarts, the dialog text, the log and whether the panel manager still holds the panel.
class Logo : public SigninFixture {
protected:
    LogoPanel* Show() {
        LogoPanel* shown = nullptr;
        Hotfix::UI::UIHelper::ShowPanel<LogoPanel>([&](LogoPanel* p) { shown = p; });
        EXPECT_TRUE(Wait([&] { return shown != nullptr; }));
        return shown;
    }
    void Press(LogoPanel* p) {
        pelumo::PointerEventData data;
        p->startBtn()->sceneObject()->get_component<pelumo::PointerEventRelay>()->on_pointer_down(
            data);
    }
};

TEST_F(Logo, TwoQuickPressesStartOneCheckAndAFailedCheckFreesTheButton) {
    StoreSignIn("13612345678");
    // The token is deleted only at the server; the app still holds its copy, so the check has
    // something to send and gets refused.
    Revoke(1);
    OpenCurtain();
    LogoPanel* p = Show();
    ASSERT_NE(p, nullptr);
    Press(p);
    Press(p);
    // The first press takes the lock silently and only the second one logs, so two presses give a
    // count of one.
    EXPECT_EQ(log->count("按钮锁住了"), 1u);
    EXPECT_TRUE(p->btnlock);
    ASSERT_TRUE(Wait([&] { return DialogText() == LoginCtrl::kExpired; }));
    EXPECT_FALSE(p->btnlock);
    EXPECT_EQ(UIPanelManager::instance()->GetPanel<LogoPanel>(), p) << "the title screen stays";
    ConfirmDialog();
    ASSERT_TRUE(Wait([&] { return SignInPanelShown(); }));
    // Signed in again meanwhile: the next press checks again and enters the hall.
    StoreSignIn("13612345679");
    // The double press above left its lock message in the log, which would fail the next check.
    log->clear();
    Press(p);
    EXPECT_FALSE(log->contains("按钮锁住了"));
    EXPECT_TRUE(p->btnlock) << "a new check started";
    ASSERT_TRUE(Wait([&] { return hallStarts == 1; }));
    EXPECT_EQ(UIPanelManager::instance()->GetPanel<LogoPanel>(), nullptr);
}

TEST_F(Logo, AValidSignInFromTheStartButtonLetsGoOfTheTitleScreen) {
    StoreSignIn("13512345678");
    OpenCurtain();
    LogoPanel* p = Show();
    Press(p);
    ASSERT_TRUE(Wait([&] { return hallStarts == 1; }));
    EXPECT_EQ(UIPanelManager::instance()->GetPanel<LogoPanel>(), nullptr);
}

TEST_F(Logo, TheEleventhDebugTapShowsTheVersionAndEveryLaterTapAgain) {
    pelumo::SceneObject* console = scene.create_object("DevConsole");
    LogoPanel* p = Show();
    EXPECT_FALSE(console->active_self()) << "the console is hidden on the title screen";
    for (int i = 0; i < 10; ++i) p->Vemlobtn()->on_click.invoke();
    Frames(20);
    EXPECT_FALSE(log->contains("加载：DebugInfoPanel"));
    EXPECT_EQ(UIPanelManager::instance()->GetPanel<Hotfix::UI::DebugInfoPanel>(), nullptr);
    // Tap eleven, after ten that loaded nothing. The twelfth below logs a second load, hence the
    // count of 2.
    p->Vemlobtn()->on_click.invoke();
    auto debug = [&]() -> Hotfix::UI::DebugInfoPanel* {
        return UIPanelManager::instance()->GetPanel<Hotfix::UI::DebugInfoPanel>();
    };
    ASSERT_TRUE(Wait([&] { return debug() && debug()->isLoaded() && console->active_self(); }));
    auto* version = debug()->transform()->find("Version")->get_component<pelumo::Text>();
    EXPECT_EQ(version->text(), "ver:22_09_06_1002");
    p->Vemlobtn()->on_click.invoke();
    EXPECT_EQ(log->count("加载：DebugInfoPanel"), 2u);
}

}  // namespace
}  // namespace signin
