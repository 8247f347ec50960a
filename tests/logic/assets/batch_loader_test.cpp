// The batch loader's polling: combined progress, one completion per batch, and batches that end
// or start during a poll. The handles here are the asset system's own operation handles, set to
// exact states so progress figures can be checked.
#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "logic/assets/loader_manager.h"

namespace {

using Hotfix::Manager::LoaderManager;
using Hotfix::Manager::OperationHandle;
using Hotfix::Manager::OperationHandleList;

// The operation starts unfinished with exact byte counts, so 40 of 100 reads as a progress of 0.4.
// Tests end it by calling finish() themselves.
std::shared_ptr<pelumo::detail::AssetOperation> Operation(const std::string& name,
                                                          std::uint64_t done, std::uint64_t total) {
    auto op = std::make_shared<pelumo::detail::AssetOperation>();
    op->debug_name = name;
    op->downloaded_bytes = done;
    op->total_bytes = total;
    return op;
}

// The loader is the fixture's own and no frame hook drives it, so one Update() call is exactly one
// poll.
struct BatchLoader : ::testing::Test {
    pelumo::FrameLoop loop{0.02};  // the real-time clock the timing log reads
    LoaderManager loader;
    std::vector<float> progress;
    int ends = 0;
    OperationHandleList ended;
};

TEST_F(BatchLoader, TwoHandlesAtFullAndFortyPercentReportSevenTenthsThenCompleteOnce) {
    auto finished = Operation("a", 0, 0);
    finished->finish(pelumo::AsyncStatus::Succeeded);
    auto downloading = Operation("b", 40, 100);
    auto log = pelumo::LogCapture::attach();
    loader.AddLoaders(
        {OperationHandle(finished), OperationHandle(downloading)},
        [&](const OperationHandleList& l) {
            ++ends;
            ended = l;
        },
        [&](float p) { progress.push_back(p); });
    loader.Update();
    ASSERT_EQ(progress.size(), 1u);
    // The batch averages its handles without weighting by bytes: (1.0 + 0.4) / 2 = 0.7. Summing
    // bytes would give 40 / 100 = 0.4, as the finished handle has none.
    EXPECT_FLOAT_EQ(progress[0], 0.7f);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(loader.containerLoaderList.size(), 1u);

    // Finishing an operation reports nothing by itself; the next poll notices it, sends 1.0 and
    // then ends the batch.
    downloading->finish(pelumo::AsyncStatus::Succeeded);
    loader.Update();
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].debug_name(), "a");
    EXPECT_TRUE(loader.containerLoaderList.empty());
    EXPECT_EQ(log->count("下载耗时："), 2u);

    // A poll after the end must find nothing: neither the end count nor the number of progress
    // reports grows.
    loader.Update();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(progress.size(), 2u);
}

TEST_F(BatchLoader, AnEmptyBatchCompletesAtItsFirstPollWithFullProgress) {
    loader.AddLoaders(
        {}, [&](const OperationHandleList& l) { ended = l, ++ends; },
        [&](float p) { progress.push_back(p); });
    // Adding doesn't complete even an empty batch; the callback waits for the first poll. With no
    // handles to average, the progress is 1.0.
    EXPECT_EQ(ends, 0);
    loader.Update();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(progress, std::vector<float>{1.0f});
}

TEST_F(BatchLoader, ABatchAddedByAnEndCallbackIsFirstPolledInTheNextFrame) {
    auto a = Operation("a", 0, 0);
    a->finish(pelumo::AsyncStatus::Succeeded);
    auto b = Operation("b", 0, 0);
    // A failed operation ends its batch like a successful one, so the end callback has to check
    // succeeded() itself.
    b->finish(pelumo::AsyncStatus::Failed);
    int secondEnds = 0;
    loader.AddLoader(OperationHandle(a), [&](const OperationHandle& h) {
        EXPECT_EQ(h.debug_name(), "a");
        ++ends;
        loader.AddLoader(OperationHandle(b), [&](const OperationHandle& failed) {
            EXPECT_FALSE(failed.succeeded());
            ++secondEnds;
        });
    });
    loader.Update();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(secondEnds, 0);
    // The one batch left is b's, added while the first was ending. Its handle is already finished,
    // yet it isn't polled until the next Update(), so a chain of finished batches advances one per
    // poll.
    EXPECT_EQ(loader.containerLoaderList.size(), 1u);
    loader.Update();
    EXPECT_EQ(secondEnds, 1);
    EXPECT_TRUE(loader.containerLoaderList.empty());
}

}  // namespace
