// Fetches "file://" URLs on a worker thread: the local reading of content packs (a pack served
// from a folder, tests, running without a server). Completions go through the main-thread queue.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/assets/content_fetcher.h"
#include "engine/assets/io_worker.h"
#include "engine/core/main_queue.h"

namespace pelumo {

class FileUrlFetcher final : public ContentFetcher {
public:
    // `queue` must outlive the fetcher.
    explicit FileUrlFetcher(MainThreadQueue& queue);
    ~FileUrlFetcher() override;

    bool handles(const std::string& url) const override;
    Id fetch(const std::string& url, Progress progress, Done done) override;
    Id fetch_to_file(const std::string& url, const std::filesystem::path& dest, Progress progress,
                     Done done) override;
    void cancel(Id id) override;

private:
    Id start(const std::string& url, std::optional<std::filesystem::path> dest, Progress progress,
             Done done);

    // Shared with the jobs and the posted completions, which may outlive the fetcher.
    struct State {
        std::mutex mutex;
        std::map<Id, std::shared_ptr<std::atomic<bool>>> cancel_flags;
        Id next_id = 1;
    };
    MainThreadQueue& queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::unique_ptr<IoWorker> worker_;  // last member: joined first
};

}  // namespace pelumo
