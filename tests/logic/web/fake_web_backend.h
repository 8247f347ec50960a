// A web backend for tests of the web view's callers: its pages load nothing but remember every
// address they were asked for, and the test plays the page's part (a navigation, a finished
// load, a close request, the history) through them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/web/web_backend.h"
#include "engine/web/web_message.h"

namespace pelumo::testing {

class FakeWebPage final : public WebPage {
public:
    FakeWebPage(WebPageEvents events, std::shared_ptr<std::vector<FakeWebPage*>> live)
        : events_(std::move(events)), live_(std::move(live)) {
        live_->push_back(this);
    }
    ~FakeWebPage() override { std::erase(*live_, this); }

    void set_caught_schemes(std::set<std::string> schemes) override {
        schemes_ = std::move(schemes);
    }
    void load(const std::string& url) override {
        loads.push_back(url);
        state_.url = url;
        state_.loading = true;
    }
    const WebPageState& state() const override { return state_; }
    void go_back() override { ++backs; }
    bool stop_loading(std::string&) override {
        ++stops;
        state_.loading = false;
        return true;
    }
    bool clean_cache(std::string&) override {
        ++cache_cleans;
        return true;
    }
    void resize(int, int) override {}
    void set_visible(bool) override {}
    void pointer(Pointer, double, double) override {}
    void find_link(const std::string&, std::function<void(bool, double, double)> done) override {
        if (done)
            done(false, 0, 0);
    }
    std::shared_ptr<Texture> picture() const override { return nullptr; }
    double picture_time() const override { return -1; }

    // --- the page's part
    // The page at `url` navigates to `target`: a registered scheme becomes a message.
    void Navigate(const std::string& target) {
        if (schemes_.contains(url_scheme(target))) {
            if (events_.scheme_navigation)
                events_.scheme_navigation(target);
            return;
        }
        load(target);
    }
    void Finish(int status = 200) {
        state_.loading = false;
        if (events_.finished)
            events_.finished(status, state_.url);
    }
    void AskToClose() {
        if (events_.close_requested)
            events_.close_requested();
    }
    void SetCanGoBack(bool on) { state_.can_go_back = on; }
    void SetUrl(const std::string& url) { state_.url = url; }

    std::vector<std::string> loads;
    int backs = 0, stops = 0, cache_cleans = 0;

private:
    WebPageEvents events_;
    std::shared_ptr<std::vector<FakeWebPage*>> live_;  // a page may outlive its backend
    std::set<std::string> schemes_;
    WebPageState state_;
};

class FakeWebBackend final : public WebBackend {
public:
    const char* name() const override { return "fake"; }
    bool shows_pages() const override { return true; }
    std::unique_ptr<WebPage> create_page(WebPageEvents events) override {
        ++made;
        return std::make_unique<FakeWebPage>(std::move(events), live);
    }
    bool clear_all_cookies(std::string&) override {
        ++cookie_clears;
        return true;
    }
    std::size_t live_pages() const override { return live->size(); }

    // The newest live page, or null.
    FakeWebPage* Page() const { return live->empty() ? nullptr : live->back(); }

    std::shared_ptr<std::vector<FakeWebPage*>> live = std::make_shared<std::vector<FakeWebPage*>>();
    int made = 0;
    int cookie_clears = 0;
};

}  // namespace pelumo::testing
