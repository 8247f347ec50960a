/*
 * Hands tasks between threads through one mutex-guarded vector: posting appends and wakes a
 * waiter, and draining takes the whole vector and runs it in order.
 */
#include "engine/core/main_queue.h"

namespace pelumo {

void MainThreadQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

bool MainThreadQueue::wait_for_post(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
}

std::size_t MainThreadQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        // Emptying the queue in one swap lets the tasks run unlocked, so a task may itself call
        // post() without deadlocking.
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        if (task) task();
    }
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace pelumo
