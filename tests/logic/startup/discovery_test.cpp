// Discovery of the managers among the module's classes: direct derivation only, duplicates
// dropped, one guard per class, and the tag collectors each taking only their own tag.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "logic/core/time_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/class_table.h"
#include "logic/startup/scene_load_attribute.h"
#include "logic/startup/scene_load_manager.h"
#include "logic/ui/ui_attribute.h"
#include "logic/ui/ui_panel_manager.h"
#include "probe_managers.h"

namespace {

using namespace Hotfix::Manager;
using Hotfix::ClassList;

// Looks a class up by its short name, without the namespace, and returns null when there is none,
// so callers assert on the result before using it.
Type ModuleClass(const std::string& name) {
    for (const auto& t : Hotfix::ModuleClasses())
        if (t->Name == name)
            return t;
    return nullptr;
}

std::vector<std::string> ErrorLines(const pelumo::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries())
        if (e.level == pelumo::LogLevel::Error)
            out.push_back(e.message);
    return out;
}

TEST(DiscoveryTest, TheModuleYieldsItsElevenManagersInTableOrderWithoutErrors) {
    // The capture is attached before discovery runs, because both the error check and the list of
    // loaded managers are read from it.
    auto log = pelumo::LogCapture::attach();
    const auto found = Hotfix::DiscoverManagers(Hotfix::ModuleClasses());
    EXPECT_TRUE(ErrorLines(*log).empty());  // interfaces and generic definitions are skipped
    std::vector<std::string> loaded;
    for (const auto& m : log->messages())
        if (m.rfind("加载管理器-", 0) == 0)
            loaded.push_back(m);
    // The order matters as much as the names. The indices checked below follow it: AudioManager
    // stands at 0 and TimeManager at 8.
    const std::vector<std::string> expected = {"加载管理器-Hotfix.Manager.AudioManager",
                                               "加载管理器-Hotfix.Manager.ControllerManager",
                                               "加载管理器-Hotfix.Manager.DataManager",
                                               "加载管理器-Hotfix.Manager.DynamicSourceManager",
                                               "加载管理器-Hotfix.Manager.LoaderManager",
                                               "加载管理器-Hotfix.Manager.NetManager",
                                               "加载管理器-Hotfix.Manager.PlayerInputManager",
                                               "加载管理器-Hotfix.Manager.SceneLoadManager",
                                               "加载管理器-Hotfix.Manager.TimeManager",
                                               "加载管理器-Hotfix.Manager.UIPanelManager",
                                               "加载管理器-Hotfix.Manager.UIViewManager"};
    EXPECT_EQ(loaded, expected);
    ASSERT_EQ(found.managers.size(), 11u);
    EXPECT_EQ(found.managers[0], AudioManager::instance());
    EXPECT_EQ(found.managers[8], TimeManager::instance());
    // The two collectors are managers as well, so they appear both in the list of eleven and here,
    // in the same relative order.
    ASSERT_EQ(found.collectors.size(), 2u);
    EXPECT_EQ(found.collectors[0], SceneLoadManager::instance());
    EXPECT_EQ(found.collectors[1], UIPanelManager::instance());
}

TEST(DiscoveryTest, AClassDerivedFromAManagerIsNotAManager) {
    const Type audio = ModuleClass("AudioManager");
    ASSERT_NE(audio, nullptr);
    // This class reaches the manager base through AudioManager, one step too far. It is put first
    // in the list below, so accepting it by mistake would change both the count and the first
    // entry.
    const Type louder = Types::Class("LouderAudioManager", "Tests.LouderAudioManager", audio);
    const auto found = Hotfix::DiscoverManagers({louder, audio});
    ASSERT_EQ(found.managers.size(), 1u);
    EXPECT_EQ(found.managers[0], AudioManager::instance());
}

TEST(DiscoveryTest, DuplicatesAreDroppedKeepingTheFirstPlace) {
    const Type p1 = Types::Manager<probes::Probe<1>>("P1", "Tests.P1");
    const Type p2 = Types::Manager<probes::Probe<2>>("P2", "Tests.P2");
    // The result follows the order of first appearance, not the names: p2, p1, p2, p1 becomes p2,
    // p1.
    const ClassList unique = Hotfix::RemoveDuplicateClasses({p2, p1, p2, p1});
    EXPECT_EQ(unique, (ClassList{p2, p1}));
}

TEST(DiscoveryTest, AnErrorWhileExaminingOneClassIsLoggedAndDiscoveryGoesOn) {
    // The constructor of Broken throws when discovery tries to make the instance. A working class
    // follows it in the list, to show that the error ends the examination of that one class and
    // not the loop.
    const Type broken = Types::Manager<probes::Broken>("Broken", "Tests.Broken");
    const Type p3 = Types::Manager<probes::Probe<3>>("P3", "Tests.P3");
    auto log = pelumo::LogCapture::attach();
    const auto found = Hotfix::DiscoverManagers({broken, p3});
    // One error line is expected, holding just the exception's own message.
    EXPECT_EQ(ErrorLines(*log), std::vector<std::string>{"Broken cannot be made"});
    // The failed class leaves no empty place behind, so P3 moves up to index 0.
    ASSERT_EQ(found.managers.size(), 1u);
    EXPECT_EQ(found.managers[0], probes::Probe<3>::instance());
}

TEST(DiscoveryTest, EachCollectorTakesOnlyItsOwnTag) {
    // Neither class names a base here, so the tag alone decides which collector takes it.
    const Type panel = Types::Tagged<probes::Tagged>(
        "HallPanel", "Tests.HallPanel", nullptr,
        {std::make_shared<Hotfix::UI::UIAttribute>("Hall", Hotfix::UI::EUIPanelDepth::Banner)});
    const Type loader =
        Types::Tagged<probes::Tagged>("GameSceneLoad", "Tests.GameSceneLoad", nullptr,
                                      {std::make_shared<Hotfix::SceneLoadAttribute>("GameScene")});
    // Local collectors are used instead of the shared instances, which keeps these two test
    // classes out of the managers that other tests work with.
    UIPanelManager panels;
    SceneLoadManager scenes;
    // Both classes are offered to both collectors; the sorting is left to the collectors and does
    // not depend on the order in which they are passed.
    Hotfix::RegisterTaggedClasses({panel, loader}, {&scenes, &panels});

    ASSERT_NE(panels.GetAtrributeData("Hall"), nullptr);
    EXPECT_EQ(panels.GetAtrributeData("Hall")->type, panel);
    // Looking up the other collector's key shows that the class was passed over, not filed in both
    // places.
    EXPECT_EQ(panels.GetAtrributeData("GameScene"), nullptr);
    ASSERT_NE(scenes.GetAtrributeData("GameScene"), nullptr);
    EXPECT_EQ(scenes.GetAtrributeData("GameScene")->type, loader);
    EXPECT_EQ(scenes.GetAtrributeData("Hall"), nullptr);
    // The registration holds the attribute by a more general type, so a cast is needed to reach
    // the depth given above.
    auto depth = std::dynamic_pointer_cast<const Hotfix::UI::UIAttribute>(
                     panels.GetAtrributeData("Hall")->attribute)
                     ->depth;
    EXPECT_EQ(depth, Hotfix::UI::EUIPanelDepth::Banner);
}

}  // namespace
