// The message dialog, the loading panel and the logic's consent dialog from the sample pack's
// templates, drawn headless: screenshots of each state go to <build>/test-output/panels/.
#include <gtest/gtest.h>

#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/render/driver_leaks.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/text.h"
#include "logic/assets/logic_fixture.h"
#include "logic/data/data_manager.h"
#include "logic/ui/agree_dialog_panel.h"
#include "logic/ui/debug_info_panel.h"
#include "logic/ui/loading_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/web/web_panel.h"
#include "tests/logic/web/fake_web_backend.h"

namespace pelumo::logic_test {
namespace {

using namespace Hotfix::Manager;
using namespace Hotfix::UI;

// Every test starts from its own logic environment with a headless display. When the sample pack's
// catalog.json is absent, SetUp skips the test before a display is opened, so display is still
// null when TearDown runs.
struct Dialogs : LogicFixture {
    std::unique_ptr<Display> display;
    UIPanelManager& panels = *UIPanelManager::instance();

    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        ASSERT_NE(display, nullptr);
        testing::pin_graphics_drivers();
        StartEngine();
        const Type uiPanel = Types::Class("UIPanel", "Hotfix.UI.UIPanel");
        // Each CheckType call registers one panel class together with its UIAttribute: the
        // template name, the depth layer and, for the loading panel, an extra flag. The
        // attribute's name can differ from the class name, as "AgreeDialog" does for
        // AgreeDialogPanel. A panel has to be registered here before a test shows it through
        // UIHelper::ShowPanel.
        panels.CheckType(Types::Tagged<LoadingPanel>(
            "LoadingPanel", "Hotfix.UI.LoadingPanel", uiPanel,
            {std::make_shared<UIAttribute>("LoadingPanel", EUIPanelDepth::Loading, true)}));
        panels.CheckType(Types::Tagged<AgreeDialogPanel>(
            "AgreeDialogPanel", "Hotfix.UI.AgreeDialogPanel", uiPanel,
            {std::make_shared<UIAttribute>("AgreeDialog", EUIPanelDepth::Banner)}));
        panels.CheckType(Types::Tagged<DebugInfoPanel>(
            "DebugInfoPanel", "Hotfix.UI.DebugInfoPanel", uiPanel,
            {std::make_shared<UIAttribute>("DebugInfo", EUIPanelDepth::Popup)}));
        panels.CheckType(Types::Tagged<WebPanel>(
            "WebPanel", "Hotfix.UI.WebPanel", uiPanel,
            {std::make_shared<UIAttribute>("WebPanel", EUIPanelDepth::Banner)}));
        panels.CheckType(Types::Tagged<WebClosePanel>(
            "WebClosePanel", "Hotfix.UI.WebClosePanel", uiPanel,
            {std::make_shared<UIAttribute>("WebClosePanel", EUIPanelDepth::Popup)}));
    }
    // The display was opened on the fixture's loop, so it goes before the base class takes its
    // environment down. After a skipped SetUp the pointer is null and the reset does nothing.
    void TearDown() override {
        display.reset();
        LogicFixture::TearDown();
    }

    void Screenshot(const std::string& name) {
        const fs::path dir = fs::path(PELUMO_BINARY_DIR) / "test-output" / "panels";
        fs::create_directories(dir);
        // Two frames run before the capture, so that a state set just before the call has been
        // through the loop when the picture is taken.
        Frames(2);
        EXPECT_TRUE(display->screenshot((dir / (name + ".png")).string()));
    }
    // The dialogs standing on the popup layer.
    std::vector<SceneObject*> DialogObjects() const {
        // The result keeps the canvas's child order, which the tests rely on: front() is the first
        // dialog and back() the one stacked last. The pointers do not own their objects, so ask
        // again after a frame that may have destroyed a dialog.
        std::vector<SceneObject*> out;
        for (const auto& c : panels.popupCanvas()->children())
            if (c->name() == "DialogView")
                out.push_back(c.get());
        return out;
    }
    // Invokes the button's handler directly, with no hit testing, so it works even on a button
    // that something covers. A failed ASSERT returns from Click alone; the calling test runs on.
    static void Click(SceneObject* root, const std::string& path) {
        SceneObject* o = root->find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->get_component<Button>(), nullptr) << path;
        o->get_component<Button>()->on_click.invoke();
    }
};

TEST_F(Dialogs, TheOneButtonDialogShowsTheMessageAndItsButtonOnlyCloses) {
    UIHelper::ShowDialogOnlyConfirm("", "请先学习上一个章节", nullptr);
    // The dialog is not expected right after the request: frames run until its object stands on
    // the popup canvas.
    ASSERT_TRUE(RunUntil([&] { return !DialogObjects().empty(); }));
    SceneObject* dialog = DialogObjects().front();
    EXPECT_EQ(dialog->find("BGImage/ContentText")->get_component<Text>()->text(),
              "请先学习上一个章节");
    EXPECT_TRUE(dialog->find("BGImage/ButtonGroupOne")->active_self());
    EXPECT_FALSE(dialog->find("BGImage/ButtonGroupTwo")->active_self());
    Screenshot("dialog_one_button");

    // The raw pointer dangles once the dialog is destroyed, so a Ref is taken before the click.
    // Closing has two steps: the object is inactive at once and gone after the next frame. The
    // callback here is null, so confirming must work without one.
    Ref<SceneObject> ref = make_ref(dialog);
    Click(dialog, "BGImage/ButtonGroupOne/ConfirmButton");
    EXPECT_FALSE(ref->active_self());
    loop.run_frame();
    EXPECT_FALSE(ref.alive());
}

TEST_F(Dialogs, ADialogIsTappedThroughHitTestingOverTheLoadingOverlay) {
    Input input;
    EventSystem events(scene, input, &loop);
    LoadingPanel* loading = nullptr;
    UIHelper::ShowPanel<LoadingPanel>([&](LoadingPanel* p) { loading = p; });
    int confirmed = 0;
    UIHelper::ShowDialogOnlyConfirm("", "网络连接失败", [&] { ++confirmed; });
    ASSERT_TRUE(RunUntil([&] { return loading && !DialogObjects().empty(); }));
    loop.run_frame();
    SceneObject* button = DialogObjects().front()->find("BGImage/ButtonGroupOne/ConfirmButton");
    const Vec2 point = button->rect().world_center();
    // The probe asks whether a pointer at this point would reach the button with the loading panel
    // also on screen. Asserting it first makes a blocked tap fail with the probe's reason instead
    // of a bare callback count of 0.
    const HitReport report = events.probe(button, point);
    ASSERT_EQ(report.outcome, HitReport::Outcome::Reaches) << report.reason;
    // Press and release fall in separate frames, so the event system sees them as two steps of one
    // tap.
    input.pointer_down(point);
    loop.run_frame();
    input.pointer_up(point);
    loop.run_frame();
    EXPECT_EQ(confirmed, 1);
    loop.run_frame();
    EXPECT_TRUE(DialogObjects().empty());
}

TEST_F(Dialogs, TheTwoButtonDialogCallsBackOnlyOnConfirmAndTwoFailuresStack) {
    int confirmed = 0;
    UIHelper::ShowDialogConfirmAndCancel("", "确定要退出这节课吗？", [&] { ++confirmed; });
    // The same text is requested twice on purpose: equal dialogs must not be merged, so two
    // objects are expected. Both callbacks raise the same counter, which would expose a call from
    // the cancelled dialog.
    UIHelper::ShowDialogConfirmAndCancel("", "确定要退出这节课吗？", [&] { ++confirmed; });
    ASSERT_TRUE(RunUntil([&] { return DialogObjects().size() == 2; }));
    SceneObject* top = DialogObjects().back();
    EXPECT_TRUE(top->find("BGImage/ButtonGroupTwo")->active_self());
    EXPECT_FALSE(top->find("BGImage/ButtonGroupOne")->active_self());
    Screenshot("dialog_two_buttons");

    Click(top, "BGImage/ButtonGroupTwo/CancelButton");
    loop.run_frame();
    ASSERT_EQ(DialogObjects().size(), 1u);
    EXPECT_EQ(confirmed, 0);
    Click(DialogObjects().front(), "BGImage/ButtonGroupTwo/ConfirmButton");
    EXPECT_EQ(confirmed, 1);
    loop.run_frame();
    EXPECT_TRUE(DialogObjects().empty());
    // The count is read again after the frame that removes the dialog, so a second call made
    // during its destruction would show up.
    EXPECT_EQ(confirmed, 1);
}

TEST_F(Dialogs, TheLoadingPanelShowsWholePercentsAndStartsAtZero) {
    LoadingPanel* loading = nullptr;
    UIHelper::ShowPanel<LoadingPanel>([&](LoadingPanel* p) { loading = p; });
    ASSERT_TRUE(RunUntil([&] { return loading != nullptr; }));
    auto* text = loading->Find<Text>("ProgressText");
    auto* bar = loading->Find<ScrollBar>("ProgressBar");
    ASSERT_TRUE(text && bar);
    EXPECT_EQ(text->text(), "0%");
    // The values pin down how the percentage is cut. 0.999 gives 99.9 and must read 99%, so
    // rounding to nearest is ruled out. 0.29f is stored slightly below 0.29: a double product of
    // about 28.999999 would truncate to 28, while the float product rounds to 29. The bar keeps
    // the uncut value.
    for (auto [value, shown] : std::vector<std::pair<float, std::string>>{
             {0.999f, "99%"}, {1.0f, "100%"}, {0.29f, "29%"}, {0.0f, "0%"}}) {
        loading->SetProgress(value);
        EXPECT_EQ(text->text(), shown) << value;
        EXPECT_FLOAT_EQ(bar->size(), value);
    }
    loading->SetProgress(0.5f);
    Screenshot("loading_50_percent");
    // Showing the panel again, with 50% still on it, must bring the text back to zero.
    loading->Show();
    EXPECT_EQ(text->text(), "0%");
}

TEST_F(Dialogs, TheDebugPanelShowsTheVersion) {
    DebugInfoPanel* panel = nullptr;
    UIHelper::ShowPanel<DebugInfoPanel>([&](DebugInfoPanel* p) { panel = p; });
    ASSERT_TRUE(RunUntil([&] { return panel != nullptr; }));
    panel->UpdateVersionInfo("ver:22_09_06_1002");
    EXPECT_EQ(panel->Find<Text>("Version")->text(), "ver:22_09_06_1002");
}

TEST_F(Dialogs, TheConsentDialogAsksTwiceAndAgreeingOnPageTwoStoresTheFlag) {
    // The console object exists before the dialog is shown, because the test follows its state:
    // inactive while consent is being asked, active again after agreement.
    SceneObject* console = scene.create_object("DevConsole");
    AgreeDialogPanel* dialog = nullptr;
    UIHelper::ShowPanel<AgreeDialogPanel>([&](AgreeDialogPanel* p) { dialog = p; });
    ASSERT_TRUE(RunUntil([&] { return dialog != nullptr; }));
    SceneObject* root = dialog->sceneObject();
    EXPECT_EQ(root->parent(), panels.bannerCanvas());
    EXPECT_FALSE(console->active_self());
    EXPECT_TRUE(root->find("First")->active_self());
    EXPECT_FALSE(root->find("Second")->active_self());
    Screenshot("agree_dialog_page1");

    {
        // Both privacy links open the privacy policy as it is, in one web view.
        pelumo::testing::FakeWebBackend web;
        // The fake backend is in place before the first click. Two clicks give two loads but one
        // created view, so the second link reuses the open page.
        Click(root, "Tip02");
        Click(root, "Tip021");
        ASSERT_TRUE(RunUntil([&] { return web.Page() && web.Page()->loads.size() == 2; }));
        const std::string privacy = platform->config().website_url + "privacy.html";
        EXPECT_EQ(web.Page()->loads, (std::vector<std::string>{privacy, privacy}));
        EXPECT_EQ(web.made, 1);
        // Both web panels are unloaded and two frames run while the fake backend still exists; it
        // is destroyed at the end of this block.
        UIPanelManager::instance()->UnLoadPanel("WebPanel");
        UIPanelManager::instance()->UnLoadPanel("WebClosePanel");
        Frames(2);
    }

    // Refusing on page one just turns to page two; the flag must still be unset there.
    Click(root, "First/Cancel");
    EXPECT_FALSE(root->find("First")->active_self());
    EXPECT_TRUE(root->find("Second")->active_self());
    Screenshot("agree_dialog_page2");
    EXPECT_FALSE(DataManager::instance()->IsPrivateConfirm());

    Ref<SceneObject> ref = make_ref(root);
    Click(root, "Second/Confirm");
    EXPECT_TRUE(DataManager::instance()->IsPrivateConfirm());
    // The consent is checked in both places: in the data manager and in the platform settings,
    // where it is the string "true". The manager drops the panel at once, while its scene object
    // lives until the next frame.
    EXPECT_EQ(platform->settings().get_string("PeLumo_PrivateStatus"), "true");
    EXPECT_TRUE(console->active_self());
    EXPECT_EQ(panels.GetPanel<AgreeDialogPanel>(), nullptr);
    loop.run_frame();
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(loop.quit_requested());
}

TEST_F(Dialogs, DisagreeingTwiceQuitsAndStoresNothing) {
    AgreeDialogPanel* dialog = nullptr;
    UIHelper::ShowPanel<AgreeDialogPanel>([&](AgreeDialogPanel* p) { dialog = p; });
    ASSERT_TRUE(RunUntil([&] { return dialog != nullptr; }));
    SceneObject* root = dialog->sceneObject();
    Click(root, "First/Cancel");
    EXPECT_FALSE(loop.quit_requested());
    Click(root, "Second/Cancel");
    EXPECT_TRUE(loop.quit_requested());
    // The key must be absent altogether, so storing "false" on refusal would fail this test too.
    EXPECT_FALSE(platform->settings().has("PeLumo_PrivateStatus"));
    EXPECT_EQ(panels.GetPanel<AgreeDialogPanel>(), nullptr);
}

}  // namespace
}  // namespace pelumo::logic_test
