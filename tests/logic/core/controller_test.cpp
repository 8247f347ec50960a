// Controllers: one initialised instance per class; the global UI lock; multi-path strings.
#include <gtest/gtest.h>

#include "logic/core/chelps.h"
#include "logic/core/controller_manager.h"
#include "logic/core/global_define.h"

namespace {

using namespace Hotfix::Manager;

// Counting the Init calls shows whether a repeated GetController initialises an instance again.
struct CountingController : BaseController {
    int inits = 0;
    void Init() override {
        BaseController::Init();
        ++inits;
    }
};
// KindA and KindB share this base, and the base is requested as a class of its own, so a look-up
// that accepted derived instances would be caught.
struct ChapterLike : CountingController {};
struct KindA : ChapterLike {};
struct KindB : ChapterLike {};

TEST(ControllerManagerTest, OneInitialisedInstancePerClass) {
    ControllerManager manager;
    KindA* a = manager.GetController<KindA>();
    EXPECT_EQ(manager.GetController<KindA>(), a);
    EXPECT_EQ(a->inits, 1);

    KindB* b = manager.GetController<KindB>();
    // The base is requested last, when two instances derived from it exist, and must still get a
    // third object.
    ChapterLike* base = manager.GetController<ChapterLike>();
    // The pointers are compared as void* because KindA and KindB are unrelated types to the
    // compiler.
    EXPECT_NE(static_cast<void*>(b), static_cast<void*>(a));
    EXPECT_NE(static_cast<void*>(base), static_cast<void*>(a));
    EXPECT_NE(static_cast<void*>(base), static_cast<void*>(b));
    EXPECT_EQ(b->inits, 1);
    EXPECT_EQ(base->inits, 1);
    EXPECT_EQ(a->inits, 1);
}

TEST(ControllerManagerTest, TheInstanceOfTheProcessIsShared) {
    auto* first = ControllerManager::instance()->GetController<CountingController>();
    EXPECT_EQ(ControllerManager::instance()->GetController<CountingController>(), first);
    EXPECT_EQ(first->inits, 1);
}

TEST(GlobalDefineTest, TheUiLockIsAFlagWithoutCounting) {
    EXPECT_FALSE(Hotfix::GlobalDefine::CheckGlobalUILock());
    Hotfix::GlobalDefine::GlobalUILock();
    // Two locks followed by one unlock leave the UI unlocked; a counting lock would still be held.
    // The flag is global, so the test also ends with it cleared.
    Hotfix::GlobalDefine::GlobalUILock();
    EXPECT_TRUE(Hotfix::GlobalDefine::CheckGlobalUILock());
    Hotfix::GlobalDefine::GlobalUIUnLock();
    EXPECT_FALSE(Hotfix::GlobalDefine::CheckGlobalUILock());
}

TEST(CHelpsTest, GetPathsSplitsAtEveryBar) {
    // An empty string gives no list at all, while n bars give n + 1 parts with empty ones kept:
    // "a||b" has two bars and three parts.
    EXPECT_FALSE(CHelps::GetPaths("").has_value());
    EXPECT_EQ(*CHelps::GetPaths("Voice/a"), std::vector<std::string>{"Voice/a"});
    EXPECT_EQ(*CHelps::GetPaths("a|b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*CHelps::GetPaths("a||b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(*CHelps::GetPaths("|"), (std::vector<std::string>{"", ""}));
}

}  // namespace
