// The HTTP client's transport on libcurl (the module lib/libpelumo-curl.so, see http_wire.h):
// one multi handle drives every transfer of the client's worker thread.
#include <curl/curl.h>

#include <string>
#include <unordered_map>

#include "engine/net/http_transfer.h"
#include "engine/net/http_wire.h"

namespace pelumo::detail {
namespace {

// Owns the running transfers, keyed by call id. A transfer in active_ has its easy handle attached
// to multi_, and the handle is detached before the transfer is destroyed.
class CurlWire final : public HttpWire {
public:
    // Takes over `multi` and cleans it up in the destructor.
    explicit CurlWire(CURLM* multi) : multi_(multi) {}

    ~CurlWire() override {
        drop_all();
        curl_multi_cleanup(multi_);
    }

    // A returned response means the transfer did not start and is the request's outcome; nullopt
    // means the outcome comes from perform later.
    std::optional<HttpResponse> start(std::shared_ptr<HttpCall> call, HttpRequestPlan plan,
                                      const HttpClientConfig& config,
                                      std::function<void()> progress_changed) override {
        auto t = std::make_unique<HttpTransfer>(std::move(call), std::move(plan), config,
                                                std::move(progress_changed));
        if (auto failure = t->prepare()) {
            t->abandon();
            return failure;
        }
        if (curl_multi_add_handle(multi_, t->easy()) != CURLM_OK) {
            t->abandon();
            HttpResponse r;
            r.error = "cannot start the transfer";
            return r;
        }
        const std::uint64_t id = t->call()->id;
        active_.emplace(id, std::move(t));
        return std::nullopt;
    }

    void drop(std::uint64_t id) override {
        // An unknown id is normal: the transfer may have finished already or never have been
        // started.
        auto it = active_.find(id);
        if (it == active_.end())
            return;
        curl_multi_remove_handle(multi_, it->second->easy());
        it->second->abandon();
        active_.erase(it);
    }

    void drop_all() override {
        for (auto& [id, t] : active_) {
            curl_multi_remove_handle(multi_, t->easy());
            t->abandon();
        }
        active_.clear();
    }

    std::vector<HttpFinished> perform() override {
        int running = 0;
        // Does what can be done without blocking. The running count is not used; ends are read
        // from the message queue below.
        curl_multi_perform(multi_, &running);
        std::vector<HttpFinished> done;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* easy = msg->easy_handle;
            // Read before the handle is removed, because removal invalidates the message.
            const CURLcode result = msg->data.result;
            HttpTransfer* raw = nullptr;
            // The handle's private pointer leads back to the transfer it belongs to.
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
            curl_multi_remove_handle(multi_, easy);
            if (!raw)
                continue;
            auto it = active_.find(raw->call()->id);
            if (it == active_.end())
                continue;
            // Moved out of the map so that it outlives the erase; it is destroyed at the end of
            // this pass.
            std::unique_ptr<HttpTransfer> t = std::move(it->second);
            active_.erase(it);
            // A cancel can arrive after the transfer ended but before its drop was handled; no
            // outcome is reported then.
            if (t->call()->cancelled) {
                t->abandon();
                continue;
            }
            HttpResponse response = t->finish(result);
            done.push_back(HttpFinished{t->call(), std::move(response)});
        }
        return done;
    }

    void wait(int max_ms) override { curl_multi_poll(multi_, nullptr, 0, max_ms, nullptr); }

    // May be called from another thread while wait blocks; with no wait in progress, the next one
    // returns at once.
    void wake() override { curl_multi_wakeup(multi_); }

private:
    CURLM* multi_;
    std::unordered_map<std::uint64_t, std::unique_ptr<HttpTransfer>> active_;
};

}  // namespace
}  // namespace pelumo::detail

extern "C" pelumo::detail::HttpWire* pelumo_new_curl_wire(std::string* why_not) {
    // Once per process; the module is never unloaded, so neither is libcurl.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) {
        *why_not = "libcurl could not be initialised";
        return nullptr;
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        *why_not = "libcurl gives no transfer handle";
        return nullptr;
    }
    // The caller owns the returned object.
    return new pelumo::detail::CurlWire(multi);
}
