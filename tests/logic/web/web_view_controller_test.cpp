// The logic's web view controller over the content's web panels and a fake web backend: the
// address of an opened page and its parameters, loading into an open view, the page messages,
// the "back" scheme, the two ways of closing, and a device without a network.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/platform/url_opener.h"
#include "fake_web_backend.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/net/net_manager.h"
#include "logic/startup/class_table.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/web/web_page_address.h"
#include "logic/web/web_panel.h"
#include "logic/web/web_view_controller.h"
#include "tests/logic/assets/logic_fixture.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::NetManager;
using Hotfix::Manager::UIPanelManager;
using Hotfix::Manager::WebViewController;
using Hotfix::UI::WebClosePanel;
using Hotfix::UI::WebPanel;
using pelumo::testing::FakeWebPage;

constexpr const char* kToken = "gate-secret-4711";
constexpr const char* kUid = "10042";

class WebControllerTest : public pelumo::logic_test::LogicFixture {
protected:
    pelumo::testing::FakeWebBackend web;
    pelumo::Input input;
    WebViewController* ctrl = nullptr;

    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        StartEngine();
        pelumo::Services services = pelumo::Services::get();
        services.input = &input;
        pelumo::Services::install(services);
        hooks.push_back(loop.add_hook(pelumo::FramePhase::Poll, [this] { input.begin_frame(); }));
        for (const auto& type : Hotfix::ModuleClasses())
            UIPanelManager::instance()->CheckType(type);
        NetManager::instance()->Init();
        NetManager::instance()->UserID(kUid);
        NetManager::instance()->GateToken(kToken);
        ctrl = ControllerManager::instance()->GetController<WebViewController>();
    }
    void TearDown() override {
        if (ctrl) {
            UIPanelManager::instance()->UnLoadAllPanel();
            Frames(3);
            ctrl->webview = nullptr;
            ctrl->webviewObject = nullptr;
        }
        LogicFixture::TearDown();
    }
    std::string Page(const char* path) const {
        return Hotfix::Web::JoinPageUrl(platform->config().webapp_url, path);
    }
    // Frames until the controller's view has loaded something; that page.
    FakeWebPage* Opened() {
        RunUntil([&] { return web.Page() && !web.Page()->loads.empty(); });
        return web.Page();
    }
    bool PanelShown(bool close_panel) const {
        auto* p = close_panel ? static_cast<Hotfix::UI::UIPanel*>(
                                    UIPanelManager::instance()->GetPanel<WebClosePanel>())
                              : UIPanelManager::instance()->GetPanel<WebPanel>();
        return p && p->transform() && p->transform()->active_in_hierarchy();
    }
    const std::vector<std::string>& Dialled() {
        return static_cast<pelumo::HeadlessUrlOpener&>(platform->device().url_opener()).opened();
    }
};

TEST_F(WebControllerTest, TheServicePageCarriesExactlyTheSevenParametersInOrder) {
    ctrl->Open(Page(Hotfix::Web::kServicePage), {});
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->loads.size(), 1u);
    EXPECT_EQ(page->loads[0],
              "http://127.0.0.1:8080/web/cs/index.html?uid=10042&token=gate-secret-4711"
              "&client_version=1&package_name=com.pelumo.reader&channel=wyx&isFrom=appshell"
              "&activeSceneName=Home");
    EXPECT_TRUE(
        log->contains("cur URL:http://127.0.0.1:8080/web/cs/index.html?uid=10042&token=***"));
    EXPECT_FALSE(log->contains(kToken)) << "the token is never logged";
    EXPECT_TRUE(log->contains("创建webview 结束"));
    EXPECT_TRUE(log->contains("尝试加载"));
    EXPECT_TRUE(PanelShown(false));
    EXPECT_TRUE(PanelShown(true));
    EXPECT_TRUE(ctrl->webview->visible());
    page->Finish(200);
    EXPECT_TRUE(log->contains("页面被打开了"));
    EXPECT_TRUE(log->contains("code:200"));
    EXPECT_TRUE(log->contains("url:http://127.0.0.1:8080/web/cs/index.html?uid=10042&token=***&"));
    EXPECT_FALSE(log->contains(kToken));
}

TEST_F(WebControllerTest, EachValueIsEncodedAndTheCallersParametersComeFirst) {
    NetManager::instance()->UserID("a&b=c#d 中");
    ctrl->Open(Page(Hotfix::Web::kServicePage), {{"activeSceneName", "Hall"}, {"q", "x/y"}});
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    const std::string& url = page->loads.at(0);
    EXPECT_NE(
        url.find("index.html?activeSceneName=Hall&q=x%2Fy&uid=a%26b%3Dc%23d%20%E4%B8%AD&token="),
        std::string::npos)
        << url;
    EXPECT_EQ(url.find("activeSceneName=Home"), std::string::npos) << "the caller's key is kept";
    auto message = pelumo::parse_web_view_message(url);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->Args.at("uid"), "a&b=c#d 中") << "the value comes back whole";
    EXPECT_EQ(message->Args.size(), 8u) << "the caller's two, then the six the caller left out";
}

TEST_F(WebControllerTest, LoadPageWhileOpenReplacesThePageWithoutParameters) {
    ctrl->LoadPage(Page("privacy.html"));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->loads[0].find("privacy.html?uid=10042"), std::string::npos);
    const int cookies = web.cookie_clears;
    ctrl->LoadPage(Page(Hotfix::Web::kDestroyPage));
    ASSERT_EQ(page->loads.size(), 2u);
    EXPECT_EQ(page->loads[1], "http://127.0.0.1:8080/web/com/destroy.html");
    EXPECT_EQ(web.made, 1) << "the open view is reused";
    EXPECT_EQ(page->cache_cleans, 1);
    EXPECT_EQ(web.cookie_clears, cookies + 1);
    ctrl->OnlyOpen(Page("UserAgreement.html"));
    Frames(2);
    EXPECT_EQ(page->loads.back(), "http://127.0.0.1:8080/web/UserAgreement.html");
    EXPECT_EQ(web.made, 1);
}

TEST_F(WebControllerTest, PageMessagesCallTheirListenersOnlyFromTheProductsPages) {
    ctrl->OnlyOpen(Page(Hotfix::Web::kDestroyPage));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* page_url;
        const char* message;
        const char* dialled;  // null: no dial prompt
        bool wechat;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/web/com/destroy.html", "appscheme://tel?phone=400-820-8820",
         "telprompt://400-820-8820", false},
        {"http://127.0.0.1:8080/web/com/destroy.html", "appscheme://tel?phone=%2B8613800000000",
         "telprompt://+8613800000000", false},
        {"http://127.0.0.1:8080/web/com/destroy.html", "appscheme://tel?phone=123%3Bx", nullptr,
         false},
        {"http://127.0.0.1:8080/web/com/destroy.html", "appscheme://tel?phone=1%2F2", nullptr,
         false},
        {"http://127.0.0.1:8080/web/com/destroy.html", "appscheme://tel", nullptr, false},
        {"http://127.0.0.1:8080/web/cs/index.html", "appscheme://openwx", nullptr, true},
        {"http://127.0.0.1:8080/web/cs/index.html", "appscheme://pay?sum=1", nullptr, false},
        {"http://elsewhere.example:8080/web/com/destroy.html", "appscheme://tel?phone=110", nullptr,
         false},
        {"http://127.0.0.1:9999/web/cs/index.html", "appscheme://openwx", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::string(" from ") + c.page_url);
        log->clear();
        const std::size_t before = Dialled().size();
        page->SetUrl(c.page_url);
        page->Navigate(c.message);
        EXPECT_TRUE(log->contains(std::string("来自网页：") + c.message));
        EXPECT_EQ(page->loads.size(), 1u) << "a scheme is never loaded";
        if (c.dialled) {
            ASSERT_EQ(Dialled().size(), before + 1);
            EXPECT_EQ(Dialled().back(), c.dialled);
            EXPECT_TRUE(log->contains("尝试注销账号"));
        } else {
            EXPECT_EQ(Dialled().size(), before);
        }
        EXPECT_EQ(log->contains("唤起微信"), c.wechat);
    }
}

TEST_F(WebControllerTest, BackOnTheFirstPageHidesTheViewAndKeepsBothPanels) {
    ctrl->OnlyOpen(Page("privacy.html"));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    page->SetCanGoBack(true);
    page->Navigate("back://");
    EXPECT_EQ(page->backs, 1);
    EXPECT_TRUE(ctrl->webview->visible());
    page->SetCanGoBack(false);
    page->Navigate("back://");
    EXPECT_EQ(page->backs, 1);
    ASSERT_TRUE(ctrl->webview);
    EXPECT_FALSE(ctrl->webview->visible()) << "hidden, still loaded";
    Frames(2);
    EXPECT_TRUE(PanelShown(false));
    EXPECT_TRUE(PanelShown(true));
    EXPECT_EQ(web.live_pages(), 1u);
    // Opening again shows the same view.
    ctrl->OnlyOpen(Page("UserAgreement.html"));
    EXPECT_TRUE(ctrl->webview->visible());
    EXPECT_EQ(web.made, 1);
}

TEST_F(WebControllerTest, TheBackKeyClosesThePageAndLeavesTheCloseButtonUntilTapped) {
    ctrl->OnlyOpen(Page("privacy.html"));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    const int cookies = web.cookie_clears;
    input.back_key();
    Frames(3);
    EXPECT_TRUE(log->contains("网页尝试关闭"));
    EXPECT_FALSE(ctrl->webview);
    EXPECT_EQ(web.live_pages(), 0u) << "the web panel went with its view";
    EXPECT_EQ(web.cookie_clears, cookies + 1);
    EXPECT_FALSE(PanelShown(false));
    ASSERT_TRUE(PanelShown(true)) << "the close button stays";
    log->clear();
    auto* close = UIPanelManager::instance()->GetPanel<WebClosePanel>();
    close->ClickClose();
    Frames(2);
    EXPECT_TRUE(log->contains("尝试关闭web 窗口"));
    EXPECT_TRUE(log->contains("网页关闭的可能错误："));
    EXPECT_FALSE(PanelShown(true));
    // A new opening starts afresh.
    ctrl->OnlyOpen(Page("privacy.html"));
    ASSERT_NE(Opened(), nullptr);
    EXPECT_EQ(web.made, 2);
    EXPECT_TRUE(PanelShown(false));
    EXPECT_TRUE(PanelShown(true));
}

TEST_F(WebControllerTest, TheCloseButtonClearsTheViewAndRemovesBothPanels) {
    ctrl->OnlyOpen(Page("privacy.html"));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    Frames(1);
    const int cookies = web.cookie_clears;
    UIPanelManager::instance()->GetPanel<WebClosePanel>()->ClickClose();
    EXPECT_EQ(page->stops, 1);
    EXPECT_EQ(page->cache_cleans, 1);
    EXPECT_EQ(web.cookie_clears, cookies + 1);
    Frames(2);
    EXPECT_FALSE(ctrl->webview);
    EXPECT_EQ(web.live_pages(), 0u);
    EXPECT_FALSE(PanelShown(false));
    EXPECT_FALSE(PanelShown(true));
    EXPECT_FALSE(log->contains("网页关闭的可能错误："));
}

TEST_F(WebControllerTest, APageAskingToCloseClosesLikeTheBackKey) {
    ctrl->OnlyOpen(Page("privacy.html"));
    FakeWebPage* page = Opened();
    ASSERT_NE(page, nullptr);
    page->AskToClose();
    Frames(2);
    EXPECT_FALSE(ctrl->webview);
    EXPECT_FALSE(PanelShown(false));
    EXPECT_TRUE(PanelShown(true));
}

TEST_F(WebControllerTest, WithoutANetworkNothingOpens) {
    platform->device().set_network_switched_off(true);
    ctrl->Open(Page(Hotfix::Web::kServicePage), {});
    ctrl->OnlyOpen(Page("privacy.html"));
    ctrl->LoadPage(Page("privacy.html"));
    Frames(5);
    EXPECT_EQ(web.made, 0);
    EXPECT_EQ(log->count("需要提示网络异常"), 3);
    EXPECT_FALSE(PanelShown(false));
    EXPECT_FALSE(PanelShown(true));
    platform->device().set_network_switched_off(false);
}

}  // namespace
}  // namespace web_test
