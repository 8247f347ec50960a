// Views and panels on the built sample pack: first and repeated shows, show requests while the
// template is still on the way, deferred destruction, scene-change unloading and the failure
// paths. The probe panels count their constructions and per-frame calls.
#include <gtest/gtest.h>

#include "engine/scene/template.h"
#include "logic/assets/logic_fixture.h"
#include "logic/ui/loading_panel.h"
#include "logic/ui/ui_helper.h"

namespace PanelsTest {

// A panel over the diagnostics template ("DebugInfo"), counting what the managers do with it.
class ProbePanel : public Hotfix::UI::UIPanel {
public:
    explicit ProbePanel(std::string url) : UIPanel(std::move(url)) { ++constructed; }
    void Init() override {
        UIPanel::Init();
        ++inits;
    }
    void Update() override { ++updates; }
    static inline int constructed = 0;
    static inline int inits = 0;
    int updates = 0;
};

// A panel whose template does not exist.
class MissingPanel : public Hotfix::UI::UIPanel {
public:
    explicit MissingPanel(std::string url) : UIPanel(std::move(url)) {}
};

// A class nobody registered.
class UnregisteredPanel : public Hotfix::UI::UIPanel {
public:
    explicit UnregisteredPanel(std::string url) : UIPanel(std::move(url)) {}
};

// A plain view counting its per-frame calls.
class CountingView : public Hotfix::UI::UIView {
public:
    explicit CountingView(pelumo::SceneObject* go) : UIView(go) {}
    void Update() override { ++updates; }
    int updates = 0;
};

}  // namespace PanelsTest

namespace pelumo::logic_test {
namespace {

using namespace Hotfix::Manager;
using Hotfix::UI::EUIPanelDepth;
using Hotfix::UI::LoadingPanel;
using Hotfix::UI::UIAttribute;
using PanelsTest::ProbePanel;

struct Panels : LogicFixture {
    UIPanelManager& panels = *UIPanelManager::instance();
    UIViewManager& views = *UIViewManager::instance();

    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        StartEngine();
        ProbePanel::constructed = 0;
        ProbePanel::inits = 0;
        const Type uiPanel = Types::Class("UIPanel", "Hotfix.UI.UIPanel");
        for (const Type& t : {
                 Types::Tagged<ProbePanel>(
                     "ProbePanel", "PanelsTest.ProbePanel", uiPanel,
                     {std::make_shared<UIAttribute>("DebugInfo", EUIPanelDepth::Popup)}),
                 Types::Tagged<PanelsTest::MissingPanel>(
                     "MissingPanel", "PanelsTest.MissingPanel", uiPanel,
                     {std::make_shared<UIAttribute>("NoSuchTemplate")}),
                 Types::Tagged<LoadingPanel>(
                     "LoadingPanel", "Hotfix.UI.LoadingPanel", uiPanel,
                     {std::make_shared<UIAttribute>("LoadingPanel", EUIPanelDepth::Loading, true)}),
             })
            panels.CheckType(t);
    }

    // The copies of `name` below a layer root.
    static int Copies(SceneObject* layer, const std::string& name) {
        int n = 0;
        for (const auto& c : layer->children()) n += c->name() == name ? 1 : 0;
        return n;
    }
};

TEST_F(Panels, AnUnloadedPanelIsNoLongerTheCurrentOne) {
    // A panel kept as the current one after its unload lived until the process exit, past the
    // managers its views unhook from.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all unloaded" : "one unloaded");
        ProbePanel* shown = nullptr;
        panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { shown = p; });
        ASSERT_TRUE(RunUntil([&] { return shown != nullptr; }));
        ASSERT_EQ(panels.currentPanel.get(), shown);
        if (all)
            panels.UnLoadAllPanel();
        else
            panels.DestroyPanel<ProbePanel>();
        EXPECT_EQ(panels.currentPanel, nullptr);
        Frames(2);
    }
}

TEST_F(Panels, TwoShowsBeforeTheLoadMakeOneInstanceAndOneCopyAndBothCallersGetIt) {
    std::vector<ProbePanel*> shown;
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { shown.push_back(p); });
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { shown.push_back(p); });
    EXPECT_TRUE(shown.empty());  // the whole chain runs once the template arrives
    EXPECT_EQ(ProbePanel::constructed, 1);
    ASSERT_TRUE(RunUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[0], shown[1]);
    ASSERT_NE(shown[0], nullptr);
    EXPECT_EQ(ProbePanel::inits, 1);
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_EQ(Copies(panels.popupCanvas(), "DebugInfo"), 1);
    EXPECT_EQ(panels.currentPanel.get(), shown[0]);
    EXPECT_EQ(views.Views().size(), 1u);
    // Placed over the whole layer.
    EXPECT_EQ(shown[0]->layoutRect()->offset_min(), (Vec2{0, 0}));
    EXPECT_EQ(shown[0]->layoutRect()->offset_max(), (Vec2{0, 0}));
}

TEST_F(Panels, ShowingAVisiblePanelWarnsMovesItOnTopAndCallsBackAtOnce) {
    ProbePanel* first = nullptr;
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { first = p; });
    ASSERT_TRUE(RunUntil([&] { return first != nullptr; }));
    scene.create_object("Other", panels.popupCanvas());
    ASSERT_NE(first->transform()->sibling_index(), panels.popupCanvas()->child_count() - 1);
    ProbePanel* again = nullptr;
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { again = p; });
    EXPECT_EQ(again, first);
    EXPECT_TRUE(log->contains("UIPanel is visible:DebugInfo"));
    EXPECT_EQ(first->transform()->sibling_index(), panels.popupCanvas()->child_count() - 1);
    EXPECT_EQ(ProbePanel::constructed, 1);
}

TEST_F(Panels, DestroyThenShowInOneFrameDropsTheOldCopyNextFrameAndLoadsANewInstance) {
    ProbePanel* old = nullptr;
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { old = p; });
    ASSERT_TRUE(RunUntil([&] { return old != nullptr; }));
    Ref<SceneObject> oldCopy = make_ref(old->sceneObject());

    ProbePanel* fresh = nullptr;
    panels.DestroyPanel<ProbePanel>();
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { fresh = p; });
    EXPECT_EQ(ProbePanel::constructed, 2);
    EXPECT_FALSE(oldCopy->active_self());  // hidden at once
    EXPECT_TRUE(oldCopy.alive());
    loop.run_frame();
    EXPECT_FALSE(oldCopy.alive());
    ASSERT_TRUE(RunUntil([&] { return fresh != nullptr; }));
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(Copies(panels.popupCanvas(), "DebugInfo"), 1);
    EXPECT_EQ(views.Views().size(), 1u);
}

TEST_F(Panels, APanelUnloadedBeforeItsTemplateArrivesNeverShowsOrCallsBack) {
    int called = 0;
    panels.ShowPanel<ProbePanel>([&](ProbePanel*) { ++called; });
    panels.DestroyPanel<ProbePanel>();
    // A second load of the same template, started later, finishes after the panel's own.
    auto witness = assets->load_asset<Template>("DebugInfo");
    ASSERT_TRUE(RunUntil([&] { return witness.is_done(); }));
    Frames(3);
    witness.release();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(ProbePanel::inits, 0);
    EXPECT_EQ(Copies(panels.popupCanvas(), "DebugInfo"), 0);
    EXPECT_TRUE(views.Views().empty());
}

TEST_F(Panels, AMarkedViewGetsNoUpdateAndTheViewAfterItIsNotSkipped) {
    auto a = views.CreateView<PanelsTest::CountingView>(scene.create_object("A"));
    auto b = views.CreateView<PanelsTest::CountingView>(scene.create_object("B"));
    Ref<SceneObject> aObject = make_ref(a->sceneObject());
    a->Destroy();
    views.Update();
    EXPECT_EQ(a->updates, 0);
    EXPECT_EQ(b->updates, 1);
    EXPECT_FALSE(aObject.alive());
    EXPECT_EQ(views.Views().size(), 1u);
    // A view without its scene object ignores visibility changes.
    a->Hide();
    a->setVisible(true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(a->isLoaded());
}

TEST_F(Panels, ASceneChangeKeepsTheLoadingPanelAndDropsTheOthersOneFrameLater) {
    ProbePanel* probe = nullptr;
    LoadingPanel* loading = nullptr;
    panels.ShowPanel<ProbePanel>([&](ProbePanel* p) { probe = p; });
    panels.ShowPanel<LoadingPanel>([&](LoadingPanel* p) { loading = p; });
    ASSERT_TRUE(RunUntil([&] { return probe && loading; }));
    Ref<SceneObject> probeCopy = make_ref(probe->sceneObject());
    EXPECT_EQ(loading->transform()->parent(), panels.loadingCanvas());

    panels.UnLoadPanelOnLoadScene();
    views.DestroyViewOnLoadScene();
    loop.run_frame();
    EXPECT_FALSE(probeCopy.alive());
    EXPECT_EQ(panels.GetPanel<ProbePanel>(), nullptr);
    EXPECT_EQ(panels.GetPanel<LoadingPanel>(), loading);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_TRUE(panels.uiRoot()->kept_across_scenes());
}

TEST_F(Panels, FailuresAreLoggedAndOnlyAnUnregisteredUrlStillCallsBack) {
    int called = 0;
    panels.LoadPanel("NotAPanel", EUIPanelDepth::Default, false, {}, [&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(log->contains("Unregistered UIPanel, unable to load: NotAPanel"));
    EXPECT_TRUE(log->contains("UIPanel not exist: NotAPanel"));

    panels.ShowPanel<PanelsTest::UnregisteredPanel>([&](auto*) { ++called; });
    EXPECT_TRUE(log->contains("Cannot found type(UnregisteredPanel)"));
    EXPECT_TRUE(log->contains("异常的BUG：需要检为什么没有找到相关的界面"));
    EXPECT_EQ(panels.GetPanel<PanelsTest::UnregisteredPanel>(), nullptr);

    panels.ShowPanel<PanelsTest::MissingPanel>([&](auto*) { ++called; });
    ASSERT_TRUE(RunUntil([&] { return log->contains("Failed to Load:NoSuchTemplate"); }));
    Frames(3);
    EXPECT_EQ(called, 1);
    // The failed panel stays in the table without a scene object; a new show loads it again.
    ASSERT_NE(panels.FindPanel("NoSuchTemplate"), nullptr);
    EXPECT_FALSE(panels.FindPanel("NoSuchTemplate")->isLoaded());
    panels.ShowPanel<PanelsTest::MissingPanel>([&](auto*) { ++called; });
    ASSERT_TRUE(RunUntil([&] { return log->count("Failed to Load:NoSuchTemplate") == 2; }));
    EXPECT_EQ(called, 1);

    panels.UnLoadPanel("NotInTheTable");
    EXPECT_TRUE(log->contains("UIPanel not exist: NotInTheTable"));
    EXPECT_EQ(panels.ShowPanel("NotInTheTable"), nullptr);
    EXPECT_TRUE(log->contains("UIPanel not loaded:NotInTheTable"));
}

TEST_F(Panels, WithoutATransitionCurtainTheEndCallsBackAndTheStartDropsItsCallback) {
    int ended = 0, started = 0;
    Hotfix::UI::UIHelper::TryEndTrans([&] { ++ended; });
    Hotfix::UI::UIHelper::TransStart([&] { ++started; });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(log->contains("需要预先加载转换界面 TransitionPanel"));
}

}  // namespace
}  // namespace pelumo::logic_test
