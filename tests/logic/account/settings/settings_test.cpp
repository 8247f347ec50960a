// The settings panel over the content's "Settings" template and real stored settings: the
// sliders open at the stored volumes without changing them, a move is stored at once, the tabs
// swap their pages, and logout clears both tokens and the consent flag but keeps the identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/render/driver_leaks.h"
#include "engine/scene/template.h"
#include "logic/account/setting_panel.h"
#include "logic/assets/logic_fixture.h"
#include "logic/data/data_manager.h"
#include "logic/data/stored_keys.h"
#include "logic/media/audio_manager.h"
#include "logic/net/net_manager.h"

namespace settings_test {
namespace {

namespace fs = std::filesystem;
using Hotfix::Data::StoredKeys;
using Hotfix::Manager::DataManager;
using Hotfix::Manager::NetManager;
using Hotfix::UI::SettingPanel;

class Settings : public pelumo::logic_test::LogicFixture {
protected:
    std::shared_ptr<SettingPanel> panel;

    void SetUp() override {
        LogicFixture::SetUp();
        InstallServices();
    }
    void TearDown() override {
        panel.reset();
        LogicFixture::TearDown();
    }
    pelumo::StoredSettings& Stored() { return platform->settings(); }

    SettingPanel& Open() {
        std::ifstream in(fs::path(PELUMO_SOURCE_DIR) / "content/course/ui/Settings.template.json");
        std::ostringstream text;
        text << in.rdbuf();
        // The pictures come from the built sample pack when there is one.
        if (!assets && fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
            StartEngine();
        auto t = assets ? pelumo::Template::parse(text.str(), "Settings", assets->sprite_resolver())
                        : pelumo::Template::parse(text.str(), "Settings");
        EXPECT_NE(t, nullptr);
        panel = std::make_shared<SettingPanel>("Settings");
        panel->SetSceneObject(t->instantiate(scene, scene.find("UI/LoadingCanvas")), nullptr);
        panel->Init();
        return *panel;
    }
};

TEST_F(Settings, TheSlidersOpenAtTheStoredVolumesAndLeaveThemAsTheyWere) {
    Stored().set_float(StoredKeys::MainVolume, 0.3f);
    Stored().set_float(StoredKeys::MusicVolume, 1.0f);
    Stored().set_float(StoredKeys::SoundVolume, 1.0f);
    Stored().set_float(StoredKeys::RecordVolume, 0.5f);
    SettingPanel& p = Open();
    EXPECT_FLOAT_EQ(p.slider01->value(), 0.3f);
    EXPECT_FLOAT_EQ(p.slider02->value(), 1.0f);
    EXPECT_FLOAT_EQ(p.slider03->value(), 1.0f);
    EXPECT_FLOAT_EQ(p.slider04->value(), 0.5f);
    EXPECT_FLOAT_EQ(Stored().get_float(StoredKeys::MainVolume), 0.3f);
    EXPECT_FLOAT_EQ(Stored().get_float(StoredKeys::RecordVolume), 0.5f);
    // The sound tab first.
    EXPECT_TRUE(p.soundTf->active_self());
    EXPECT_FALSE(p.infoTf->active_self());
}

TEST_F(Settings, EverySliderMoveIsStoredAtOnce) {
    SettingPanel& p = Open();
    struct Case {
        pelumo::Slider* slider;
        const char* key;
        bool logged;
    };
    for (const Case c : {Case{p.slider01.get(), StoredKeys::MainVolume, false},
                         Case{p.slider02.get(), StoredKeys::MusicVolume, true},
                         Case{p.slider03.get(), StoredKeys::SoundVolume, true},
                         Case{p.slider04.get(), StoredKeys::RecordVolume, false}}) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(c.slider, nullptr);
        log->clear();
        c.slider->set_value(0.25f);
        EXPECT_FLOAT_EQ(Stored().get_float(c.key, -1), 0.25f);
        EXPECT_EQ(log->contains("set value:0.25"), c.logged);
        // On disk, not only in memory.
        pelumo::StoredSettings reread(Stored().file());
        EXPECT_FLOAT_EQ(reread.get_float(c.key, -1), 0.25f);
    }
}

TEST_F(Settings, TheAccountTabShowsThePhoneNumberOrNothing) {
    SettingPanel& p = Open();
    p.ClickAccount();
    EXPECT_TRUE(p.infoTf->active_self());
    EXPECT_FALSE(p.soundTf->active_self());
    EXPECT_EQ(p.accountName->text(), "");
    NetManager::instance()->UserPhone("13800000000");
    p.ClickAccount();
    EXPECT_EQ(p.accountName->text(), "13800000000");
    // The tab buttons show their own pressed and disabled pictures.
    if (!assets)
        GTEST_SKIP() << "the sample pack is not built: no pictures";
    ASSERT_NE(p.accountBtn->state_sprite(pelumo::Selectable::State::Pressed).sprite, nullptr);
    EXPECT_EQ(p.accountBtn->target_image()->sprite_name(),
              p.accountBtn->state_sprite(pelumo::Selectable::State::Pressed).name);
    p.ClickSound();
    EXPECT_EQ(p.studyBtn->target_image()->sprite_name(),
              p.studyBtn->state_sprite(pelumo::Selectable::State::Pressed).name);
    EXPECT_TRUE(p.soundTf->active_self());
}

TEST_F(Settings, LogoutClearsBothTokensAndTheConsentButKeepsTheIdentity) {
    auto* net = NetManager::instance();
    net->Token("logic-token-value");
    net->GateToken("gate-token-value");
    net->UserID("42");
    net->UserPhone("13800000000");
    DataManager::instance()->SetPrivateConfirm(true);
    SettingPanel& p = Open();
    p.logoutBtn->on_click.invoke();
    EXPECT_TRUE(log->contains("尝试登出"));
    EXPECT_EQ(net->Token(), "");
    EXPECT_EQ(net->GateToken(), "");
    EXPECT_FALSE(DataManager::instance()->IsPrivateConfirm());
    // On disk too: the next start asks for consent again.
    pelumo::StoredSettings reread(Stored().file());
    EXPECT_FALSE(reread.has(StoredKeys::PrivateStatus()));
    EXPECT_EQ(net->UserID(), "42");
    EXPECT_EQ(net->UserPhone(), "13800000000");
    EXPECT_FALSE(log->contains("token-value"));
}

// The card's corner as drawn: every pixel of its corner square covered as a quarter circle of
// the frame picture's corner radius would cover it (border colour over the backdrop), so the
// corner is smooth and keeps its size however large the card is.
TEST_F(Settings, TheCardsCornersAreSmoothQuarterCirclesOfTheFramesRadius) {
    if (!fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
        GTEST_SKIP() << "the sample pack is not built";
    auto display = pelumo::Display::open(pelumo::WindowOptions{.headless = true}, loop, nullptr);
    ASSERT_NE(display, nullptr);
    pelumo::testing::pin_graphics_drivers();
    SettingPanel& p = Open();
    pelumo::SceneObject* card = p.transform()->find("Card");
    ASSERT_NE(card, nullptr);
    Frames(2);
    const fs::path dir = fs::path(PELUMO_BINARY_DIR) / "test-output" / "settings";
    fs::create_directories(dir);
    ASSERT_TRUE(display->screenshot((dir / "settings-card.png").string()));
    auto shot = display->renderer().read_pixels();
    ASSERT_NE(shot, nullptr);
    const pelumo::Rect r = card->rect().world_bounds();
    const float scale = r.width / 1200.0f;  // the template's card is 1200 wide
    const float radius = 26.0f * scale;     // 0.1 of the 260-pixel frame picture's height
    const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    const int mid = static_cast<int>(r.y + r.height / 2);
    const pelumo::Color back = shot->pixel(x0 - 6, mid), edge = shot->pixel(x0 + 2, mid);
    const float span = (edge.r - back.r) * (edge.r - back.r) +
                       (edge.g - back.g) * (edge.g - back.g) +
                       (edge.b - back.b) * (edge.b - back.b);
    ASSERT_GT(span, 0.01f) << "the frame's border stands out from the backdrop";
    // Each corner the close button leaves free (it sits on the top right one), mirrored onto the
    // top-left one.
    const int x1 = static_cast<int>(std::lround(r.x + r.width)) - 1;
    const int y1 = static_cast<int>(std::lround(r.y + r.height)) - 1;
    for (const auto& [cx, cy, sx, sy] :
         {std::tuple{x0, y0, 1, 1}, std::tuple{x0, y1, 1, -1}, std::tuple{x1, y1, -1, -1}}) {
        float worst = 0, total = 0;
        int n = 0;
        for (int j = 0; j < static_cast<int>(radius); ++j) {
            for (int i = 0; i < static_cast<int>(radius); ++i) {
                const pelumo::Color c = shot->pixel(cx + sx * i, cy + sy * j);
                const float seen = std::clamp(
                    ((c.r - back.r) * (edge.r - back.r) + (c.g - back.g) * (edge.g - back.g) +
                     (c.b - back.b) * (edge.b - back.b)) /
                        span,
                    0.0f, 1.0f);
                const float d = std::hypot(i + 0.5f - radius, j + 0.5f - radius);
                const float expected = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
                worst = std::max(worst, std::fabs(seen - expected));
                total += std::fabs(seen - expected);
                ++n;
            }
        }
        EXPECT_LT(worst, 0.4f) << "corner at " << cx << "," << cy;
        EXPECT_LT(total / n, 0.06f) << "corner at " << cx << "," << cy;
    }
}

}  // namespace
}  // namespace settings_test
