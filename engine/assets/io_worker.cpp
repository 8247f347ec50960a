#include "engine/assets/io_worker.h"

#include <SDL.h>

namespace pelumo {

IoWorker::IoWorker()
    : thread_([this] {
          loop();
          // Jobs decode pictures through SDL, which keeps per-thread state (its error text) that
          // only this call frees for a thread SDL did not start.
          SDL_TLSCleanup();
      }) {}

IoWorker::~IoWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void IoWorker::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void IoWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace pelumo
