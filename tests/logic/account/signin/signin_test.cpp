// The sign-in flow against the reference server: the number check, the agreement box, the code
// step's countdown, a wrong and a right code, and the start-up check with no, valid and revoked
// tokens. The server runs in this process on loopback; frames run on the simulated clock.
#include "logic/core/event_manager.h"
#include "signin_fixture.h"

namespace signin {
namespace {

using ::EventManager;
using Hotfix::Manager::TimeManager;

// Takes the sign-in panel and LoginCtrl from the start-up check to the hall, or to the dialog that
// sends the user back. ShowPanel runs the check with nothing stored, which leaves one false in
// `checks`; RequestCode then fills in the number step, and the code is read back from the server
// with LastCode. Steps that depend on a server reply wait for a visible result, while timing tests
// count frames, 50 of them making one simulated second. RevokedSignIn runs the same check once for
// each kind of token.
class SignIn : public SigninFixture {
protected:
    // The sign-in panel shown by a start-up check without a stored sign-in.
    FastLoginPanel* ShowPanel() {
        // The curtain has to be there before a sign-in succeeds: the panel's success path enters
        // the hall behind it, and EnterHall gives up without one.
        OpenCurtain();
        // Results are appended instead of overwritten, so comparing the whole vector also catches
        // a check that reports twice.
        login->CheckGateTokeActive([this](bool ok) { checks.push_back(ok); });
        EXPECT_TRUE(Wait([&] { return SignInPanelShown(); }));
        return SignInPanel();
    }
    pelumo::TextInput* Input(FastLoginPanel* p, const char* path) {
        return p->transform()->find(path)->get_component<pelumo::TextInput>();
    }
    pelumo::Toggle* Agree(FastLoginPanel* p) {
        return p->transform()
            ->find("InputPhoneDialog/agree/Toggle")
            ->get_component<pelumo::Toggle>();
    }
    // Types the number, ticks the box and taps "next".
    void RequestCode(FastLoginPanel* p, const std::string& phone) {
        // Number and box are set before the tap because the panel opens with its next button
        // disabled and the box enables it.
        Input(p, "InputPhoneDialog/PhoneInput/IFPhone")->set_text(phone);
        Agree(p)->set_is_on(true);
        p->ButtonNext()->on_click.invoke();
    }
    std::string Countdown(FastLoginPanel* p) { return p->CountdownText()->text(); }
    std::vector<bool> checks;
};

TEST_F(SignIn, WithoutAStoredSignInTheCheckShowsTheSignInPanelAndReportsFalse) {
    FastLoginPanel* p = ShowPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(checks, std::vector<bool>{false});
    EXPECT_TRUE(p->InputPhoneDialog()->active_self());
    EXPECT_FALSE(p->VCodeDialog()->active_self());
    EXPECT_FALSE(p->ButtonNext()->interactable());
}

TEST_F(SignIn, TickingAndUntickingTheAgreementSwitchesTheNextButton) {
    FastLoginPanel* p = ShowPanel();
    for (bool on : {true, false, true, false}) {
        Agree(p)->set_is_on(on);
        EXPECT_EQ(p->ButtonNext()->interactable(), on);
    }
    EXPECT_TRUE(log->contains("用户点击了：True"));
    EXPECT_TRUE(log->contains("用户点击了：False"));
}

TEST_F(SignIn, ANumberThatIsNotAMobileNumberSendsNothing) {
    FastLoginPanel* p = ShowPanel();
    // The field takes at most 11 digits, so these are what a child can type.
    for (const char* number : {"12812345678", "1381234567", "", "23812345678", "11012345678"}) {
        // 12812345678 and 11012345678 fail on their second digit, 1381234567 is one digit short,
        // and 23812345678 does not start with 1.
        SCOPED_TRACE(number);
        // Cleared for each number, so the message found below must come from this one and not from
        // an earlier round.
        log->clear();
        RequestCode(p, number);
        Frames(30);
        EXPECT_TRUE(log->contains("请输入手机号码"));
        EXPECT_FALSE(p->clickLock);
        EXPECT_TRUE(p->InputPhoneDialog()->active_self());
        // The server keeps the last code per number, so an empty answer shows that no request for
        // it got through.
        EXPECT_EQ(LastCode(number), "");
    }
    EXPECT_TRUE(FastLoginPanel::IsPhoneNumber("19912345678"));
    EXPECT_FALSE(FastLoginPanel::IsPhoneNumber("11912345678"));
}

TEST_F(SignIn, TheCodeStepCountsDownFromFiftyAndGivesWayAfterAMinute) {
    FastLoginPanel* p = ShowPanel();
    RequestCode(p, "13812345678");
    // The tap sets the lock at once, before any frame runs; it is free again by the time the code
    // step shows.
    EXPECT_TRUE(p->clickLock);
    p->ButtonNext()->on_click.invoke();  // ignored while the request is out
    ASSERT_TRUE(Wait([&] { return p->VCodeDialog()->active_self(); }));
    EXPECT_FALSE(p->clickLock);
    EXPECT_FALSE(p->InputPhoneDialog()->active_self());
    EXPECT_NE(LastCode("13812345678"), "");
    ASSERT_TRUE(Wait([&] { return !Countdown(p).empty(); }));
    EXPECT_EQ(Countdown(p), "50s后重新获取验证码");
    Frames(50);
    EXPECT_EQ(Countdown(p), "49s后重新获取验证码");
    // 52 more seconds make 53 in all. The label reaches 0 after about 50 and stays there instead
    // of going negative, with the code step still open until the minute is up.
    Frames(50 * 52);
    EXPECT_EQ(Countdown(p), "0s后重新获取验证码");
    EXPECT_TRUE(p->VCodeDialog()->active_self());
    ASSERT_TRUE(Wait([&] { return p->InputPhoneDialog()->active_self(); }));
    EXPECT_FALSE(p->VCodeDialog()->active_self());
    EXPECT_EQ(p->cacheActionID, -1);
}

TEST_F(SignIn, AWrongCodeShowsTheFailureAndTheNumberStepAgain) {
    FastLoginPanel* p = ShowPanel();
    RequestCode(p, "13812345678");
    ASSERT_TRUE(Wait([&] { return p->VCodeDialog()->active_self(); }));
    const std::string code = LastCode("13812345678");
    // The real code could happen to be 000000, in which case 111111 is typed, so the code entered
    // is wrong on every run.
    Input(p, "VCodeDialog/VCInputGroup/inputVC")->set_text(code == "000000" ? "111111" : "000000");
    p->transform()->find("VCodeDialog/Login")->get_component<pelumo::Button>()->on_click.invoke();
    ASSERT_TRUE(Wait([&] { return DialogText() == FastLoginPanel::kLoginFailed; }));
    EXPECT_TRUE(log->contains("登录失败"));
    EXPECT_TRUE(p->InputPhoneDialog()->active_self());
    EXPECT_FALSE(p->VCodeDialog()->active_self());
    const std::string shown = Countdown(p);
    // Five seconds, in which a countdown still running would have changed the label by about five.
    Frames(50 * 5);
    EXPECT_EQ(Countdown(p), shown) << "the countdown stopped";
    EXPECT_EQ(NetManager::instance()->Token(), "");
    EXPECT_EQ(hallStarts, 0);
}

TEST_F(SignIn, TheRightCodeSignsInBehindTheCurtainAndLetsGoOfThePanel) {
    FastLoginPanel* p = ShowPanel();
    RequestCode(p, "13812345678");
    ASSERT_TRUE(Wait([&] { return p->VCodeDialog()->active_self(); }));
    Input(p, "VCodeDialog/VCInputGroup/inputVC")->set_text(LastCode("13812345678"));
    p->transform()->find("VCodeDialog/Login")->get_component<pelumo::Button>()->on_click.invoke();
    ASSERT_TRUE(Wait([&] { return hallStarts == 1; }));
    EXPECT_TRUE(log->contains(LoginCtrl::kCovered));
    EXPECT_EQ(SignInPanel(), nullptr);
    EXPECT_NE(NetManager::instance()->GateToken(), "");
    EXPECT_NE(NetManager::instance()->Token(), "");
    EXPECT_EQ(NetManager::instance()->UserPhone(), "13812345678");
    EXPECT_EQ(Dialog(), nullptr);
    // No token value is written to the log or to the plain stored settings.
    const std::string settings = DataFolderText();
    // Both tokens were found non-empty above. That matters for the search, since an empty string
    // is found at position 0 of any text.
    for (const std::string& token :
         {NetManager::instance()->GateToken(), NetManager::instance()->Token()}) {
        for (const auto& m : log->messages()) EXPECT_EQ(m.find(token), std::string::npos) << m;
        EXPECT_EQ(settings.find(token), std::string::npos);
    }
}

TEST_F(SignIn, AValidStoredSignInEntersTheHallWithoutThePanel) {
    StoreSignIn("13912345678");
    OpenCurtain();
    login->CheckGateTokeActive([this](bool ok) { checks.push_back(ok); });
    ASSERT_TRUE(Wait([&] { return !checks.empty(); }));
    EXPECT_EQ(checks, std::vector<bool>{true});
    // No frame runs between seeing the report and this check, so the hall must have been started
    // by the frame in which true arrives.
    EXPECT_EQ(hallStarts, 1);
    EXPECT_EQ(SignInPanel(), nullptr);
    EXPECT_TRUE(log->contains(LoginCtrl::kCovered));
}

TEST_F(SignIn, HostMessage102SendsItsTextToTheDevelopmentEndpointAndChangesNothingElse) {
    StoreSignIn("13412345678");
    const std::string gate = NetManager::instance()->GateToken();
    // Broadcast calls its listeners directly: the two log lines are expected before another frame
    // runs, and only the server's answer needs a wait.
    EventManager::Broadcast<Hotfix::AndroidMsg>(Hotfix::AndroidMsg::kEventId,
                                                Hotfix::AndroidMsg{102, R"({"onekey":"abc"})"});
    EXPECT_TRUE(log->contains("get Android Msg in LoginCtrl:102"));
    EXPECT_TRUE(log->contains("向服务器请求一键登录"));
    // The reference server declines one-click sign-in: the HTTP error's status is logged.
    ASSERT_TRUE(Wait([&] { return log->contains("501"); }));
    EventManager::Broadcast<Hotfix::AndroidMsg>(Hotfix::AndroidMsg::kEventId,
                                                Hotfix::AndroidMsg{7, ""});
    EXPECT_TRUE(log->contains("安卓侧返回的消息：7"));
    // Gives a late effect of either message time to appear before the checks that nothing changed.
    Frames(20);
    EXPECT_EQ(NetManager::instance()->GateToken(), gate);
    EXPECT_EQ(SignInPanel(), nullptr);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(hallStarts, 0);
    login->TryToCallWx();
    EXPECT_TRUE(log->contains("唤起微信"));
}

TEST_F(SignIn, EnteringTheHallWithoutTheCurtainGivesUpAfterThreeSeconds) {
    int called = 0;
    // No curtain is opened in this test, so nothing can report that the screen is covered.
    login->EnterHall([&](bool) { ++called; });
    // 140 frames are 2.8 seconds, just short of the limit; the 20 after them bring it to 3.2, just
    // past it.
    Frames(140);
    EXPECT_FALSE(log->contains("加载切换场景失败！！！"));
    Frames(20);
    EXPECT_TRUE(log->contains("加载切换场景失败！！！"));
    // Giving up does not call back at all, not even with false, so a caller can't rely on an
    // answer here.
    EXPECT_EQ(called, 0);
    EXPECT_EQ(hallStarts, 0);
}

// One row per token kind, numbered as in Revoke. With {1, false, true} the gateway token is
// revoked, so after the confirmation it is gone and the logic server's is still stored.
struct RevokedCase {
    int kind;       // the token the server forgets
    bool gateKept;  // which stored token survives the confirmation
    bool logicKept;
};

// Inherits ShowPanel's fixture and `checks` from SignIn; the parameter interface adds GetParam,
// which hands each run its row.
class RevokedSignIn : public SignIn, public ::testing::WithParamInterface<RevokedCase> {};

TEST_P(RevokedSignIn, ConfirmingTheExpiredDialogClearsOnlyTheTokenThatFailed) {
    StoreSignIn("13712345678");
    Revoke(GetParam().kind);
    OpenCurtain();
    login->CheckGateTokeActive([this](bool ok) { checks.push_back(ok); });
    ASSERT_TRUE(Wait([&] { return DialogText() == LoginCtrl::kExpired; }));
    EXPECT_EQ(checks, std::vector<bool>{false});
    // The refusal has already been reported as false here, yet both tokens must still be stored:
    // clearing belongs to the confirm button, not to the failed check.
    EXPECT_NE(NetManager::instance()->GateToken(), "") << "nothing is cleared before the confirm";
    EXPECT_NE(NetManager::instance()->Token(), "");
    ConfirmDialog();
    EXPECT_TRUE(log->contains("打开快速登录界面"));
    EXPECT_TRUE(Wait([&] { return SignInPanelShown(); }));
    // Non-empty means kept, so each comparison fails both when the revoked token stays and when
    // the other one is cleared with it.
    EXPECT_EQ(!NetManager::instance()->GateToken().empty(), GetParam().gateKept);
    EXPECT_EQ(!NetManager::instance()->Token().empty(), GetParam().logicKept);
    EXPECT_EQ(hallStarts, 0);
}

INSTANTIATE_TEST_SUITE_P(Tokens, RevokedSignIn,
                         ::testing::Values(RevokedCase{1, false, true},
                                           RevokedCase{2, true, false}));

}  // namespace
}  // namespace signin
