// The backend where no display can be opened: pages remember what they were asked to load and
// show nothing, so the app behaves as with a web view whose pages never arrive.
#include "engine/core/log.h"
#include "engine/web/web_backend.h"

namespace pelumo {

namespace {

class NullWebPage final : public WebPage {
public:
    explicit NullWebPage(std::shared_ptr<std::size_t> live) : live_(std::move(live)) { ++*live_; }
    ~NullWebPage() override { --*live_; }

    void set_caught_schemes(std::set<std::string>) override {}
    void load(const std::string& url) override { state_.url = url; }
    const WebPageState& state() const override { return state_; }
    void go_back() override {}
    bool stop_loading(std::string&) override { return true; }
    bool clean_cache(std::string&) override { return true; }
    void resize(int, int) override {}
    void set_visible(bool) override {}
    void pointer(Pointer, double, double) override {}
    void find_link(const std::string&, std::function<void(bool, double, double)> done) override {
        if (done)
            done(false, 0, 0);
    }
    std::shared_ptr<Texture> picture() const override { return nullptr; }
    double picture_time() const override { return -1; }

private:
    std::shared_ptr<std::size_t> live_;  // shared: a page may outlive its backend
    WebPageState state_;
};

class NullWebBackend final : public WebBackend {
public:
    const char* name() const override { return "null"; }
    bool shows_pages() const override { return false; }
    std::unique_ptr<WebPage> create_page(WebPageEvents) override {
        return std::make_unique<NullWebPage>(live_);
    }
    bool clear_all_cookies(std::string&) override { return true; }
    std::size_t live_pages() const override { return *live_; }

private:
    std::shared_ptr<std::size_t> live_ = std::make_shared<std::size_t>(0);
};

}  // namespace

std::unique_ptr<WebBackend> WebBackend::open_null() {
    return std::make_unique<NullWebBackend>();
}

}  // namespace pelumo
