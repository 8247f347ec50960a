/*
 * Reads local files in 64 KiB chunks on one worker thread, into memory or into a destination file.
 * Both fetch calls go through the same start routine, which registers a cancel flag under the
 * mutex and queues a job. The job posts progress and the final result to the queue, so callbacks
 * run where that queue is drained and not on the worker. The id counter and flags sit in a shared
 * state block that jobs and posted completions hold on to.
 */
#include "engine/assets/file_url_fetcher.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace pelumo {
FileUrlFetcher::FileUrlFetcher(MainThreadQueue& queue)
    : queue_(queue), worker_(std::make_unique<IoWorker>()) {}

FileUrlFetcher::~FileUrlFetcher() {
    {
        // Raising the flags first lets the running job stop before its next chunk, so the join
        // below is short. Jobs still waiting are dropped by the worker and never call their done
        // callback.
        std::lock_guard lock(state_->mutex);
        for (auto& [id, flag] : state_->cancel_flags) flag->store(true);
    }
    worker_.reset();
}

bool FileUrlFetcher::handles(const std::string& url) const {
    return url.rfind("file://", 0) == 0;
}

ContentFetcher::Id FileUrlFetcher::fetch(const std::string& url, Progress progress, Done done) {
    return start(url, std::nullopt, std::move(progress), std::move(done));
}

ContentFetcher::Id FileUrlFetcher::fetch_to_file(const std::string& url,
                                                 const std::filesystem::path& dest,
                                                 Progress progress, Done done) {
    return start(url, dest, std::move(progress), std::move(done));
}

void FileUrlFetcher::cancel(Id id) {
    // Cancelling only raises the flag. The job then still delivers a result with the error
    // "cancelled", unless it had already passed its last check.
    std::lock_guard lock(state_->mutex);
    if (auto it = state_->cancel_flags.find(id); it != state_->cancel_flags.end()) {
        it->second->store(true);
    }
}

ContentFetcher::Id FileUrlFetcher::start(const std::string& url,
                                         std::optional<std::filesystem::path> dest,
                                         Progress progress, Done done) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    Id id = 0;
    {
        // The flag is registered before the job is queued, so a cancel right after the id is
        // returned finds it.
        std::lock_guard lock(state_->mutex);
        id = state_->next_id++;
        state_->cancel_flags.emplace(id, cancelled);
    }
    auto* queue = &queue_;
    auto state = state_;
    worker_->run([=, progress = std::move(progress), done = std::move(done)]() {
        auto finish = [&](FetchResult result) {
            queue->post([state, id, done, result = std::move(result)]() mutable {
                {
                    // The lock ends before done runs, because done may call fetch or cancel, which
                    // take this same non-recursive mutex.
                    std::lock_guard lock(state->mutex);
                    state->cancel_flags.erase(id);
                }
                if (done)
                    done(std::move(result));
            });
        };
        const auto path = file_url_path(url);
        FetchResult result;
        std::ifstream in(path, std::ios::binary);
        if (path.empty() || !in) {
            result.error = "cannot open " + url;
            return finish(std::move(result));
        }
        std::error_code ec;
        const auto total = static_cast<std::uint64_t>(std::filesystem::file_size(path, ec));
        std::ofstream out;
        if (dest) {
            // Opened only after the source did, so a missing source leaves an existing destination
            // untouched.
            out.open(*dest, std::ios::binary | std::ios::trunc);
            if (!out) {
                result.error = "cannot write " + dest->string();
                return finish(std::move(result));
            }
        }
        std::array<char, 1 << 16> buffer;
        std::uint64_t received = 0;
        // For 104,857,600 bytes the step is 1,048,577. Sixteen chunks make 1,048,576, one short,
        // so the first report comes after the seventeenth. The + 1 keeps the step above zero for
        // small files.
        std::uint64_t reported = 0;
        while (in) {
            if (cancelled->load()) {
                result.error = "cancelled";
                return finish(std::move(result));
            }
            // The last read usually comes up short and fails the stream, yet its bytes count,
            // hence gcount.
            in.read(buffer.data(), buffer.size());
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0)
                break;
            if (dest) {
                out.write(buffer.data(), static_cast<std::streamsize>(got));
            } else {
                result.body.append(buffer.data(), got);
            }
            received += got;
            // Report about every 1 % (and at the end), not every chunk.
            if (progress && (received - reported >= total / 100 + 1 || received == total)) {
                reported = received;
                queue->post([progress, received, total] { progress(received, total); });
            }
        }
        // Reaching the end sets no bad bit, and an earlier failed write still shows in the flush.
        if (in.bad() || (dest && !out.flush())) {
            result.error = "read or write error on " + url;
            return finish(std::move(result));
        }
        result.ok = true;
        result.status = 200;
        finish(std::move(result));
    });
    return id;
}

}  // namespace pelumo
