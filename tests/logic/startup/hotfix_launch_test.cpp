// The bootstrap: its log lines, the order of Init and Start, the frame hooks it installs on the
// program's host, the quit hook, where a failure stops it, and how closing the logic ends it.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/logic_host.h"
#include "engine/runtime/services.h"
#include "logic/core/controller_manager.h"
#include "logic/core/logic_context.h"
#include "logic/core/time_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/hotfix_launch.h"
#include "logic/ui/ui_view_manager.h"
#include "probe_managers.h"

namespace {

using namespace Hotfix::Manager;
using Hotfix::ClassList;
using Hotfix::HotfixLaunch;
using probes::Journal;

class HotfixLaunchTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so every test begins with a host that
    // has no hooks.
    pelumo::LogicHost host;

    void SetUp() override {
        pelumo::Services services;
        services.host = &host;
        pelumo::Services::install(services);
        // The journal and the failure flags are static and outlive a test. Without this reset, a
        // flag set by one test would make the next bootstrap throw.
        Journal().clear();
        probes::Probe<1>::failInit = false;
        probes::Probe<2>::failStart = false;
    }
    void TearDown() override {
        // The host is closed while it can still be reached through Services; clearing first would
        // leave the logic to end without them.
        host.close();
        pelumo::Services::clear();
    }
    // Two managers and a collector, with a tagged class after them and a repeat of the first.
    ClassList Module() const {
        // The same Type object is used for the first entry and the repeat at the end, which is
        // what makes the last one a duplicate.
        const Type p1 = Types::Manager<probes::Probe<1>>("P1", "Tests.P1");
        return {Types::WithoutBase("IManager", "Hotfix.Manager.IManager"),
                p1,
                Types::CollectorManager<probes::ProbeCollector>(
                    "ProbeCollector", "Tests.ProbeCollector", "Tests.ProbeTag"),
                Types::Manager<probes::Probe<2>>("P2", "Tests.P2"),
                Types::Tagged<probes::Tagged>("TaggedThing", "Tests.TaggedThing", nullptr,
                                              {std::make_shared<probes::ProbeTag>("thing")}),
                p1};
    }
};

TEST_F(HotfixLaunchTest, EveryInitRunsBeforeTheFirstStartInDiscoveryOrder) {
    const ClassList module = Module();
    auto log = pelumo::LogCapture::attach();
    HotfixLaunch::StartWithClasses(&module);
    // The collector already counts one class in its Init although TaggedThing stands after it in
    // the list: tagged classes are registered before the first Init runs.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Init P1", "Init collector with 1", "Init P2",
                                                   "Start P1", "Start collector", "Start P2"}));
    // Six entries give three managers: the interface has no base, TaggedThing is not a manager,
    // and the second P1 is dropped.
    ASSERT_EQ(HotfixLaunch::Managers().size(), 3u);
    EXPECT_EQ(log->find("Output Debug Version Key:22_09_06_1002"), 0u);
    // The version line is written at error level even in a run where nothing fails, so counting
    // error lines says nothing about a bootstrap's success.
    EXPECT_EQ(log->entries()[0].level, pelumo::LogLevel::Error);
    EXPECT_EQ(log->count("加载管理器-"), 3u);
    EXPECT_TRUE(log->contains("加载管理器-Tests.ProbeCollector"));
    EXPECT_TRUE(log->contains("GameLauch"));  // stops where the sign-in check is still missing
}

TEST_F(HotfixLaunchTest, TheHooksTickTheManagersOncePerFrameAfterStart) {
    EXPECT_FALSE(host.hooks().update);
    const ClassList module = Module();
    HotfixLaunch::StartWithClasses(&module);
    // Clearing here removes the Init and Start lines, so the comparison below sees frame calls
    // alone.
    Journal().clear();
    ASSERT_TRUE(host.hooks().update && host.hooks().late_update && host.hooks().fixed_update);
    host.update();
    host.late_update();
    host.fixed_update();
    // Each hook goes through the managers in discovery order. The collector is missing because it
    // does not override the frame methods to write to the journal.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Update P1", "Update P2", "LateUpdate P1", "LateUpdate P2",
                                        "FixedUpdate P1", "FixedUpdate P2"}));
}

TEST_F(HotfixLaunchTest, QuitOnlyWritesItsLine) {
    const ClassList module = Module();
    HotfixLaunch::StartWithClasses(&module);
    Journal().clear();
    // Attached after the bootstrap, so that its lines do not mix with the single one expected from
    // quitting.
    auto log = pelumo::LogCapture::attach();
    ASSERT_TRUE(host.hooks().quit);
    host.quit();
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Hotfix ApplicationQuit"});
    // The probes would write "Quit P1" and "Quit P2" if the hook passed the call on to the
    // managers.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(HotfixLaunchTest, WithoutItsClassesNothingStarts) {
    auto log = pelumo::LogCapture::attach();
    // A null list ends the bootstrap with a log line and no exception, unlike a failing Init or
    // Start.
    HotfixLaunch::StartWithClasses(nullptr);
    EXPECT_EQ(log->messages(), (std::vector<std::string>{"Output Debug Version Key:22_09_06_1002",
                                                         "当前dll is null"}));
    EXPECT_FALSE(host.hooks().update);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(HotfixLaunchTest, AFailingInitStopsTheBootstrapBeforeTheHooks) {
    probes::Probe<1>::failInit = true;
    const ClassList module = Module();
    EXPECT_THROW(HotfixLaunch::StartWithClasses(&module), std::runtime_error);
    // The probe writes its line before it throws, so the failed Init is still recorded. The
    // collector and P2 come later in the order and are not reached.
    EXPECT_EQ(Journal(), std::vector<std::string>{"Init P1"});
    EXPECT_FALSE(host.hooks().update);
}

TEST_F(HotfixLaunchTest, AFailingStartLeavesTheHooksInstalledAndSkipsGameLauch) {
    probes::Probe<2>::failStart = true;
    const ClassList module = Module();
    auto log = pelumo::LogCapture::attach();
    EXPECT_THROW(HotfixLaunch::StartWithClasses(&module), std::runtime_error);
    // The hooks go in after the last Init and before the first Start. That is why they are present
    // here but absent when an Init fails.
    EXPECT_TRUE(host.hooks().update);
    EXPECT_FALSE(log->contains("GameLauch"));
}

TEST_F(HotfixLaunchTest, TheLinkedModuleStartsItsElevenManagers) {
    auto log = pelumo::LogCapture::attach();
    // The host takes over what Start returns, so closing the host in TearDown also ends this run's
    // managers.
    host.adopt(HotfixLaunch::Start(false));
    const auto& list = HotfixLaunch::Managers();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0], AudioManager::instance());
    EXPECT_EQ(list[1], ControllerManager::instance());
    EXPECT_EQ(list[8], TimeManager::instance());
    EXPECT_EQ(list[10], UIViewManager::instance());
    EXPECT_EQ(log->find("Output Debug Version Key:22_09_06_1002"), 0u);
    EXPECT_EQ(log->count("加载管理器-Hotfix.Manager."), 11u);
    EXPECT_EQ(log->find("加载管理器-Hotfix.Manager.AudioManager"), 1u);
    EXPECT_EQ(log->find("加载管理器-Hotfix.Manager.UIViewManager"), 11u);
    ASSERT_TRUE(host.hooks().update);

    // A frame reaches the timer service through the hooks.
    int fired = 0;
    // A frame count of 0 means the action is due in the very next update, so one frame is enough
    // to see it.
    TimeManager::instance()->AddFrameCountAction(0, [&] { ++fired; });
    host.update();
    EXPECT_EQ(fired, 1);
}

TEST_F(HotfixLaunchTest, ClosingTheLogicDropsTheHooksThenDestroysTheManagersLastFirst) {
    // Remembered so that the end of the test can check that closing puts back whichever context
    // was current before.
    auto* outer = Hotfix::LogicContext::current();
    // The context has to exist before the bootstrap, so that the managers are made under it and
    // are destroyed with it.
    auto context = std::make_unique<Hotfix::LogicContext>();
    const ClassList module = Module();
    HotfixLaunch::StartWithClasses(&module);
    host.adopt(std::move(context));
    Journal().clear();
    host.close();
    // The reverse of the discovery order P1, collector, P2, so a manager can still rely on earlier
    // ones while it is being destroyed.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Gone P2", "Gone collector", "Gone P1"}));
    EXPECT_FALSE(host.hooks().update);
    EXPECT_FALSE(host.running());
    EXPECT_EQ(Hotfix::LogicContext::current(), outer);
    host.update();  // a frame after closing reaches nothing
    // The size is still that of the three "Gone" lines, so no update was added.
    EXPECT_EQ(Journal().size(), 3u);
}

TEST_F(HotfixLaunchTest, EachRunHasItsOwnManagers) {
    host.adopt(HotfixLaunch::Start(false));
    TimeManager* first = TimeManager::instance();
    int fired = 0;
    first->AddFrameCountAction(0, [&] { ++fired; });
    // From here on, first points at a destroyed manager and must not be used.
    host.close();
    host.adopt(HotfixLaunch::Start(false));
    EXPECT_EQ(HotfixLaunch::Managers().size(), 11u);
    // An action with count 0 would fire in this frame if the earlier TimeManager or its list had
    // been carried over.
    host.update();
    EXPECT_EQ(fired, 0);  // the first run's timers went with it
}

}  // namespace
