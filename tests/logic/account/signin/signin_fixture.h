// The sign-in flow's surroundings: the logic fixture's engine on the built sample pack, the
// reference server (development codes on) in this process on a free loopback port, an HTTP
// client, every panel class of the module registered, and the timer service ticked per frame.
// Helpers read the dialogs the flow shows and revoke tokens at the server.
#pragma once

#include <memory>
#include <string>

#include "engine/net/http_client.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "logic/account/fast_login_panel.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/core/time_manager.h"
#include "logic/net/net_manager.h"
#include "logic/startup/class_table.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/ui_helper.h"
#include "tests/logic/assets/logic_fixture.h"
#include "tests/logic/ui/overlays/overlay_fixture.h"
#include "tests/server/harness.h"

namespace signin {

namespace fs = std::filesystem;
using Hotfix::Manager::LoginCtrl;
using Hotfix::Manager::NetManager;
using Hotfix::Manager::UIPanelManager;
using Hotfix::UI::FastLoginPanel;
using Hotfix::UI::TransitionPanel;

class SigninFixture : public pelumo::logic_test::LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        pelumo::PlatformOptions options;
        options.folders = {(temp / "data").string(), (temp / "cache").string()};
        options.config.server = "http://127.0.0.1:" + std::to_string(server.port());
        options.headless = true;
        std::string error;
        platform = pelumo::Platform::open(options, error);
        ASSERT_TRUE(platform) << error;
        overlays::LoadSampleSkeletons();
        StartEngine();
        http = std::make_unique<pelumo::HttpClient>(loop.queue());
        pelumo::Services services = pelumo::Services::get();
        services.http = http.get();
        pelumo::Services::install(services);
        for (const auto& type : Hotfix::ModuleClasses())
            UIPanelManager::instance()->CheckType(type);
        NetManager::instance()->Init();
        hooks.push_back(loop.add_hook(pelumo::FramePhase::Update,
                                      [] { Hotfix::Manager::TimeManager::instance()->Update(); }));
        login = Hotfix::Manager::ControllerManager::instance()->GetController<LoginCtrl>();
        login->startHall = [this] { ++hallStarts; };
    }
    void TearDown() override {
        if (login)
            login->startHall = nullptr;
        UIPanelManager::instance()->UnLoadAllPanel();
        // Lets the loads still on the way (the curtain's sounds) complete: a load that never
        // completes keeps the asset system's state alive after it is gone.
        for (int i = 0; i < 300; ++i) {
            loop.run_frame();
            std::this_thread::yield();
        }
        logic.Close();  // its requests go before the client
        http.reset();
        pelumo::SkeletonLibrary::global().clear();
        LogicFixture::TearDown();
    }

    bool Wait(const std::function<bool()>& done) { return RunUntil(done, 20000); }

    // Opens the transition curtain as the bootstrap does.
    TransitionPanel* OpenCurtain() {
        TransitionPanel* shown = nullptr;
        Hotfix::UI::UIHelper::ShowPanel<TransitionPanel>([&](TransitionPanel* p) { shown = p; });
        EXPECT_TRUE(Wait([&] { return shown != nullptr; }));
        return shown;
    }
    FastLoginPanel* SignInPanel() const {
        return UIPanelManager::instance()->GetPanel<FastLoginPanel>();
    }
    bool SignInPanelShown() const {
        FastLoginPanel* p = SignInPanel();
        return p && p->isLoaded() && p->isVisible();
    }
    // The newest message dialog on screen, or null.
    pelumo::SceneObject* Dialog() const {
        pelumo::SceneObject* last = nullptr;
        auto consider = [&](pelumo::SceneObject* o) {
            if (o->name() == "DialogView" && o->active_self() && !o->destroy_pending())
                last = o;
        };
        for (pelumo::SceneObject* root : scene.roots()) consider(root);
        if (pelumo::SceneObject* popup = scene.find("UI/PopupCanvas"))
            for (const auto& child : popup->children()) consider(child.get());
        return last;
    }
    std::string DialogText() const {
        pelumo::SceneObject* d = Dialog();
        auto* text = d ? d->find("BGImage/ContentText") : nullptr;
        return text ? text->get_component<pelumo::Text>()->text() : "";
    }
    void ConfirmDialog() {
        pelumo::SceneObject* d = Dialog();
        ASSERT_NE(d, nullptr);
        d->find("BGImage/ButtonGroupOne/ConfirmButton")
            ->get_component<pelumo::Button>()
            ->on_click.invoke();
        Frames(2);
    }
    // The code the server sent to `phone` ("" when none).
    std::string LastCode(const std::string& phone) {
        auto reply = server.client().Get("/dev/last-code?phone=" + phone);
        return reply && reply->status == 200 ? reply->body : "";
    }
    // Signs in with a code through the server alone, storing the tokens as a code sign-in does.
    void StoreSignIn(const std::string& phone) {
        auto client = server.client();
        auto session = pelumo::server::testing::sign_in(client, phone);
        NetManager::instance()->GateToken(session.gate_token);
        NetManager::instance()->Token(session.logic_token);
        NetManager::instance()->UserID(std::to_string(session.uid));
        NetManager::instance()->UserPhone(session.phone);
    }
    // Deletes every token of `kind` (1 the gateway's, 2 the logic server's) at the server.
    void Revoke(int kind) {
        files.db.query("DELETE FROM tokens WHERE kind = " + std::to_string(kind));
    }

    // Every file the app wrote to its data folder, one after another.
    std::string DataFolderText() const {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(temp / "data")) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    pelumo::server::testing::Fixture files;
    pelumo::server::testing::FakeClock clock;
    pelumo::server::testing::LiveServer server{files.options(), clock.clock()};
    std::unique_ptr<pelumo::HttpClient> http;
    LoginCtrl* login = nullptr;
    int hallStarts = 0;
};

}  // namespace signin
