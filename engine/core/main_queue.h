// Completions that worker threads hand to the main thread. post() may be called from any thread;
// drain() runs on the main thread once per frame and delivers in posting order. Work posted while
// a drain runs is delivered by the next drain, so a completion never starves the frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace pelumo {

class MainThreadQueue {
public:
    using Task = std::function<void()>;

    void post(Task task);
    // Runs what was posted before this call; returns how many tasks ran.
    std::size_t drain();
    std::size_t pending() const;
    // Main thread: waits until something is posted or `timeout` passes (at once when work is
    // pending); true when there is work.
    bool wait_for_post(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Task> tasks_;
};

}  // namespace pelumo
