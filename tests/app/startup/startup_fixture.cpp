/*
 * Assembles a complete start-up scene inside the test process and advances it only when the test
 * runs frames. Fetches wait in a queue until the test reports progress on the oldest or answers
 * it, and the callbacks then run inside that call. open() has to come before frames, commands or
 * lookups, because it creates the loop, scene and runner they use. open_start_screen() builds on
 * it: it waits for the first page and swaps the hand-over for a counter.
 */
#include "startup_fixture.h"

#include <chrono>
#include <fstream>

#include "app/startup/launch.h"
#include "app/startup/local_launch.h"
#include "app/startup/start_scene.h"
#include "app/startup/startup_components.h"
#include "engine/runtime/services.h"
#include "engine/scene/template.h"
#include "engine/ui/controls.h"
#include "engine/ui/text.h"

namespace pelumo::startup_testing {

ContentFetcher::Id HeldFetcher::fetch(const std::string& url, Progress progress, Done done) {
    const Id id = next_++;
    pending_.push_back({id, url, std::move(progress), std::move(done)});
    return id;
}

ContentFetcher::Id HeldFetcher::fetch_to_file(const std::string& url,
                                              const std::filesystem::path& dest, Progress progress,
                                              Done done) {
    const Id id = fetch(url, std::move(progress), std::move(done));
    // fetch() has just appended this entry, so back() is the one to mark as a fetch to a file.
    pending_.back().dest = dest;
    return id;
}

// Drops the fetch without calling its done callback. An id already answered or unknown removes
// nothing.
void HeldFetcher::cancel(Id id) {
    std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

// The entry stays queued, so progress can be reported repeatedly before the answer. A failed
// ASSERT leaves only this function; the test body goes on.
void HeldFetcher::progress(std::uint64_t received, std::uint64_t total) {
    ASSERT_FALSE(pending_.empty()) << "no fetch is waiting";
    if (pending_.front().progress)
        pending_.front().progress(received, total);
}

void HeldFetcher::answer(FetchResult result) {
    ASSERT_FALSE(pending_.empty()) << "no fetch is waiting";
    // Taken off the queue before done runs, because the callback may start or cancel fetches and
    // so change pending_.
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    if (result.ok && !p.dest.empty()) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // done is called, which then sees an empty body. Failed answers write no file.
        std::ofstream(p.dest, std::ios::binary | std::ios::trunc) << result.body;
        result.body.clear();
    }
    p.done(std::move(result));
}

// The version is inserted unescaped, so it must not contain quotes or backslashes. "3" gives
// {"format": 1, "version": "3", "bundles": [], "assets": []}.
std::string empty_catalog(const std::string& version) {
    return R"({"format": 1, "version": ")" + version + R"(", "bundles": [], "assets": []})";
}

StartupTest::StartupTest() {
    Log::set_stderr(false);
    register_controls();
    app::register_startup_components();
}

// Takes things down roughly in reverse of open(): users go before what they were given, the runner
// first and the loop last. Resetting pointers that are still null is harmless, so a test that
// stopped early in open() also ends here.
StartupTest::~StartupTest() {
    runner_.reset();
    host_.close();
    Services::clear();
    events_.reset();
    scene_.reset();
    assets_.reset();
    platform_.reset();
    loop_.reset();
    Log::set_stderr(true);
}

void StartupTest::open(StartupOptions options) {
    loop_ = std::make_unique<FrameLoop>(0.02);
    PlatformOptions po;
    po.folders = {dir_.file("data"), dir_.file("cache")};
    po.headless = true;
    std::string error;
    platform_ = Platform::open(po, error);
    ASSERT_TRUE(platform_) << error;
    platform_->device().set_quit_handler([this] { ++quits_; });
    // Consent and the cached catalogue are put on disk before the asset system and scene exist, so
    // start-up finds them as if left by an earlier run.
    if (options.consent_stored) {
        platform_->settings().set_string("PeLumo_PrivateStatus", "true");
        platform_->settings().save();
    }
    const auto cache = platform_->folders().data / "content";
    if (!options.cached_catalog.empty()) {
        std::filesystem::create_directories(cache / "catalogs");
        std::ofstream(cache / "catalogs" / "content.json") << options.cached_catalog;
    }
    AssetSystemConfig config;
    config.builtin_dir = std::filesystem::path(PELUMO_BINARY_DIR) / "builtin-content";
    config.remote_catalog_url = "held://content/catalog.json";
    config.cache_dir = cache;
    assets_ = std::make_unique<AssetSystem>(config, loop_->queue(),
                                            std::vector<std::shared_ptr<ContentFetcher>>{fetcher_});
    scene_ = std::make_unique<Scene>(loop_.get());
    input_ = std::make_unique<Input>();
    events_ = std::make_unique<EventSystem>(*scene_, *input_, loop_.get());
    // Passes raw pointers while the fixture keeps ownership, and must precede the scene load below
    // so that components can find the services.
    Services::install({loop_.get(), scene_.get(), input_.get(), events_.get(), platform_.get(),
                       assets_.get(), nullptr, nullptr, nullptr, &host_});
    runner_ = std::make_unique<automation::Runner>(*loop_, *scene_, *input_, *events_,
                                                   automation::RunnerHooks{}, runner_out_);
    const std::string json = options.scene_json.empty() ? app::kStartSceneJson : options.scene_json;
    auto first = Template::parse(json, "StartScene");
    ASSERT_TRUE(first);
    ASSERT_FALSE(scene_->load(*first).empty());
}

bool StartupTest::run_until(const std::function<bool()>& condition, int max_frames) {
    // Loads finish on worker threads, so a busy machine may need more frames than usual: run at
    // least `max_frames`, and on until the condition holds or ten seconds have gone by.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each frame, so one that already holds runs none. Giving up
    // takes both limits: 200 quick frames in one second still go on until ten seconds have passed.
    for (int i = 0; !condition(); ++i) {
        if (i >= max_frames && std::chrono::steady_clock::now() > deadline)
            return false;
        loop_->run_frame();
    }
    return true;
}

void StartupTest::frames(int n) {
    for (int i = 0; i < n; ++i) loop_->run_frame();
}

void StartupTest::command(const std::string& line) {
    const auto script = automation::parse_script(line + "\n");
    ASSERT_TRUE(script.ok()) << line << ": " << script.errors.front().message;
    ASSERT_EQ(script.commands.size(), 1u);
    const auto failure = runner_->execute(script.commands.front());
    ASSERT_FALSE(failure) << line << ": " << *failure;
}

Launch* StartupTest::launch() const {
    return scene_ ? Launch::Find(*scene_) : nullptr;
}

LocalLaunch* StartupTest::local_launcher() const {
    Launch* l = launch();
    return l ? l->LocalLauncher() : nullptr;
}

SceneObject* StartupTest::at(const std::string& path) const {
    return scene_->find(path);
}

// A missing object also counts as not shown, so a mistyped path would satisfy EXPECT_FALSE.
bool StartupTest::shown(const std::string& path) const {
    SceneObject* o = at(path);
    return o && o->active_in_hierarchy();
}

std::string StartupTest::text_at(const std::string& path) const {
    SceneObject* o = at(path);
    auto* t = o ? o->get_component<Text>() : nullptr;
    return t ? t->text() : "<no text at " + path + ">";
}

LocalLaunch* StartupTest::open_start_screen(StartupOptions options) {
    open(std::move(options));
    // A fatal assertion in open() only returns from open(), so it has to be checked here before
    // the half-built scene is used.
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    // Started: the logo page or the consent dialog is showing.
    const bool up = run_until([this] {
        return shown(std::string(kScreen) + "/Logo") ||
               shown(std::string(kScreen) + "/AgreeDialog");
    });
    EXPECT_TRUE(up) << "the start screen did not come up";
    LocalLaunch* screen = local_launcher();
    EXPECT_TRUE(screen);
    if (screen)
        screen->StartGame = [this] { ++start_game_calls_; };
    return screen;
}

}  // namespace pelumo::startup_testing
