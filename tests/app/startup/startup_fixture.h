// A start-up scene running in the test: frame loop on the simulated clock, platform services on
// a temporary data folder, the asset system over the built-in content with a remote pack whose
// fetches the test answers by hand, scene, input and event system, and the automation runner to
// tap through hit testing like a person.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "app/automation/runner.h"
#include "engine/assets/asset_system.h"
#include "engine/assets/content_fetcher.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/runtime/logic_host.h"
#include "engine/scene/scene.h"
#include "support/run_process.h"

class Launch;
class LocalLaunch;

namespace pelumo::startup_testing {

// A remote content source whose fetches wait until the test answers them.
class HeldFetcher final : public ContentFetcher {
public:
    struct Pending {
        Id id;
        std::string url;
        Progress progress;
        Done done;
        std::filesystem::path dest = {};  // a fetch to a file
    };
    bool handles(const std::string& url) const override { return url.rfind("held://", 0) == 0; }
    Id fetch(const std::string& url, Progress progress, Done done) override;
    // The body of a successful answer is written to `dest`.
    Id fetch_to_file(const std::string& url, const std::filesystem::path& dest, Progress progress,
                     Done done) override;
    void cancel(Id id) override;

    std::size_t pending() const { return pending_.size(); }
    // The address of the oldest fetch, empty when none waits.
    std::string next_url() const { return pending_.empty() ? std::string() : pending_.front().url; }
    // Reports progress of the oldest fetch; answers it (and forgets it).
    void progress(std::uint64_t received, std::uint64_t total);
    void answer(FetchResult result);
    void answer_ok(const std::string& body) { answer({true, 200, {}, body}); }
    void answer_error(const std::string& why) { answer({false, 0, why, {}}); }

private:
    std::deque<Pending> pending_;
    Id next_ = 1;
};

// A remote catalogue with nothing in it, of version `version`.
std::string empty_catalog(const std::string& version);

struct StartupOptions {
    bool consent_stored = false;
    // A remote catalogue already in the device cache, as if fetched before.
    std::string cached_catalog;
    // The first scene (the app's own by default).
    std::string scene_json;
};

// Where the start screen sits.
inline constexpr const char* kScreen = "UI/DefaultCanvas/LocalLaunch";

// Consent already stored, and optionally a cached remote catalogue.
inline StartupOptions with_consent(std::string cached_catalog = {}) {
    StartupOptions o;
    o.consent_stored = true;
    o.cached_catalog = std::move(cached_catalog);
    return o;
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest();
    ~StartupTest() override;

    // Opens everything and loads the first scene.
    void open(StartupOptions options = {});
    // Runs frames until `condition` holds (false when it still does not after `max_frames`
    // frames and ten seconds).
    bool run_until(const std::function<bool()>& condition, int max_frames = 200);
    void frames(int n);
    // A runner command ("tap UI/...", "key back"); fails the test when the command fails.
    void command(const std::string& line);
    // The scene's Launch and the start screen it shows, or null.
    Launch* launch() const;
    LocalLaunch* local_launcher() const;
    // The object at a global path, or null.
    SceneObject* at(const std::string& path) const;
    bool shown(const std::string& path) const;
    std::string text_at(const std::string& path) const;
    // Opens the start screen and waits until it has started; StartGame then counts its calls
    // instead of starting the logic.
    LocalLaunch* open_start_screen(StartupOptions options = {});

    testing::TempDir dir_;
    LogicHost host_;
    std::shared_ptr<LogCapture> log_ = LogCapture::attach();
    std::unique_ptr<FrameLoop> loop_;
    std::unique_ptr<Platform> platform_;
    std::shared_ptr<HeldFetcher> fetcher_ = std::make_shared<HeldFetcher>();
    std::unique_ptr<AssetSystem> assets_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<automation::Runner> runner_;
    std::ostringstream runner_out_;
    int quits_ = 0;
    int start_game_calls_ = 0;
};

}  // namespace pelumo::startup_testing
