// Handles of asset-system operations (loads, look-ups, size checks, downloads, catalogue checks
// and updates). A handle offers the status, the done flag, the result, the download progress and
// a debug name; completion is delivered on the main thread in a later frame than the request.
// Holding a handle keeps what it loaded in memory; release() gives that reference back (a
// download still running is cancelled). Handles are cheap to copy: copies share one operation,
// and releasing any of them releases it once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace pelumo {

enum class AsyncStatus { None, Succeeded, Failed };

struct DownloadStatus {
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool is_done = false;
    // 0..1; with nothing to download, 0 while running and 1 when done.
    float percent() const {
        if (total_bytes > 0) {
            return static_cast<float>(static_cast<double>(downloaded_bytes) /
                                      static_cast<double>(total_bytes));
        }
        return is_done ? 1.0f : 0.0f;
    }
};

namespace detail {

struct AssetOperation {
    std::string debug_name;
    AsyncStatus status = AsyncStatus::None;
    bool done = false;
    bool released = false;
    std::shared_ptr<void> result;
    std::type_index result_type = std::type_index(typeid(void));
    std::string object_name;  // set when the result is a loaded asset
    std::string error;
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::vector<std::function<void()>> on_done;
    // Set by the asset system: gives back what the operation holds (or cancels it).
    std::function<void()> on_release;

    // Marks the operation finished and runs its completion callbacks (main thread).
    void finish(AsyncStatus final_status) {
        status = final_status;
        done = true;
        if (total_bytes > 0 && final_status == AsyncStatus::Succeeded)
            downloaded_bytes = total_bytes;
        auto callbacks = std::move(on_done);
        on_done.clear();
        for (auto& cb : callbacks) {
            if (cb)
                cb();
        }
    }
};

}  // namespace detail

template <class T = void>
class AssetHandle {
public:
    AssetHandle() = default;
    explicit AssetHandle(std::shared_ptr<detail::AssetOperation> op) : op_(std::move(op)) {}

    // False for an empty handle and after release().
    bool valid() const { return op_ && !op_->released; }
    AsyncStatus status() const { return op_ ? op_->status : AsyncStatus::None; }
    bool is_done() const { return op_ && op_->done; }
    bool succeeded() const { return status() == AsyncStatus::Succeeded; }
    // The result once succeeded (and not released), else null.
    std::shared_ptr<T> result() const {
        if (!valid() || op_->status != AsyncStatus::Succeeded)
            return nullptr;
        if constexpr (std::is_void_v<T>) {
            return op_->result;
        } else {
            if (op_->result_type != std::type_index(typeid(T)))
                return nullptr;
            return std::static_pointer_cast<T>(op_->result);
        }
    }
    // The result as a U, null when it is something else.
    template <class U>
    std::shared_ptr<U> result_as() const {
        return AssetHandle<U>(op_).result();
    }
    std::type_index result_type() const { return op_ ? op_->result_type : typeid(void); }
    // The loaded object's name (from the catalogue); empty when the result is not an asset.
    std::string object_name() const { return op_ ? op_->object_name : std::string(); }
    std::string debug_name() const { return op_ ? op_->debug_name : std::string(); }
    std::string error() const { return op_ ? op_->error : std::string(); }
    DownloadStatus download_status() const {
        if (!op_)
            return {};
        return {op_->downloaded_bytes, op_->total_bytes, op_->done};
    }
    // Progress of the operation 0..1: its download while one runs, 1 once done.
    float percent_complete() const {
        if (!op_)
            return 0.0f;
        if (op_->done)
            return 1.0f;
        return download_status().percent();
    }

    // Calls `callback` on the main thread once the operation is done (at once if it already is).
    void on_completed(std::function<void(const AssetHandle<T>&)> callback) const {
        if (!op_ || !callback)
            return;
        if (op_->done) {
            callback(*this);
            return;
        }
        // The operation keeps its callbacks, so they must not keep the operation: one that
        // never finishes (the app quits first) is then freed instead of holding itself.
        std::weak_ptr<detail::AssetOperation> weak = op_;
        op_->on_done.push_back([weak, cb = std::move(callback)] {
            if (auto op = weak.lock())
                cb(AssetHandle<T>(std::move(op)));
        });
    }

    void release() {
        if (!op_ || op_->released)
            return;
        op_->released = true;
        if (op_->on_release) {
            auto give_back = std::move(op_->on_release);
            op_->on_release = nullptr;
            give_back();
        }
    }

    AssetHandle<void> untyped() const { return AssetHandle<void>(op_); }
    // The same operation seen as a handle of U (its result is null unless it is a U).
    template <class U>
    AssetHandle<U> as() const {
        return AssetHandle<U>(op_);
    }
    bool operator==(const AssetHandle& other) const { return op_ == other.op_; }
    const std::shared_ptr<detail::AssetOperation>& operation() const { return op_; }

private:
    std::shared_ptr<detail::AssetOperation> op_;
};

}  // namespace pelumo
