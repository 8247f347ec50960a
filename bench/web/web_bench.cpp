// The web view's costs, under Xvfb (bench/web/run.sh): the time from the request to show a page
// from a loopback server to its first drawn frame (the first opening starts WebKit's processes,
// later ones reuse them), the cost of a frame while a page is shown and unchanged against the same
// frame without it, and the memory the web view adds (this process and WebKit's own processes).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include "engine/core/frame_loop.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/render/graphics_driver_leaks.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/web/web_view.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;
using Clock = std::chrono::steady_clock;

// Resident memory in kB of `pid` ("self" for this process).
long rss_kb(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Resident memory of every process below this one, at any depth (WebKit's web and network
// processes, started through its sandbox helper), and how many there are.
long descendants_rss_kb(int& count) {
    std::map<std::string, std::vector<std::string>> children;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size())
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        children[ppid].push_back(pid);
    }
    long total = 0;
    count = 0;
    std::vector<std::string> todo{std::to_string(::getpid())};
    while (!todo.empty()) {
        const std::string pid = todo.back();
        todo.pop_back();
        for (const std::string& child : children[pid]) {
            total += rss_kb(child);
            ++count;
            todo.push_back(child);
        }
    }
    return total;
}

struct Rig {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    Input input;
    std::unique_ptr<Display> display;
    std::unique_ptr<WebBackend> web;
    httplib::Server server;
    std::thread server_thread;
    int port = 0;
    SceneObject* canvas = nullptr;
    long rss_before_kb = 0;
    double finish_s = -1;  // seconds to the finished load of the last opening
    bool finished = false;
    Clock::time_point start;

    Rig() {
        register_controls();
        display = Display::open(WindowOptions{.headless = true}, loop, &input);
        keep_graphics_drivers_loaded();
        Services::install({&loop, &scene, &input});
        canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        canvas->add_component<Image>()->set_color(Color{0.3f, 0.3f, 0.3f, 1});
        server.set_mount_point("/web", (fs::path(PELUMO_SOURCE_DIR) / "server" / "web").string());
        port = server.bind_to_any_port("127.0.0.1");
        server_thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 10; ++i) loop.run_frame();
        rss_before_kb = rss_kb("self");
        web = WebBackend::open(loop);
    }
    ~Rig() {
        scene.destroy_unkept_roots();
        web.reset();
        server.stop();
        server_thread.join();
        Services::clear();
    }
    std::string url(const char* page) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/web/" + page;
    }
    // A new view on a 1680 x 870 rectangle showing `page`; the seconds until its first drawn
    // frame, or -1.
    double open(const char* page, WebView*& view) {
        SceneObject* rect = scene.create_object("WebObj", canvas);
        rect->rect().set_size_delta({1680, 870});
        start = Clock::now();
        finished = false;
        view = WebView::attach(*rect);
        view->on_page_finished.add_listener([this](WebView&, int, const std::string&) {
            if (!finished)
                finish_s = std::chrono::duration<double>(Clock::now() - start).count();
            finished = true;
        });
        view->load(url(page));
        view->show();
        while (!view->page_drawn()) {
            if (Clock::now() - start > std::chrono::seconds(30))
                return -1;
            loop.run_frame();
            if (std::getenv("WEB_BENCH_DEBUG") && finished && (loop.time().frame % 50) == 0)
                std::fprintf(stderr, "t=%.2f ready=%d loading=%d pic=%d\n",
                             std::chrono::duration<double>(Clock::now() - start).count(),
                             view->picture_ready(), view->loading(), view->picture() != nullptr);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// Made in main() and closed before it returns, while everything the web views use still exists.
Rig* g_rig = nullptr;
Rig& rig() {
    return *g_rig;
}

void BM_TapToFirstDrawnFrame(benchmark::State& state) {
    Rig& r = rig();
    double first = -1, total = 0;
    int n = 0;
    for (auto _ : state) {
        WebView* view = nullptr;
        const double s = r.open("privacy.html", view);
        if (s < 0) {
            state.SkipWithError("the page was not drawn within 30 s");
            break;
        }
        if (first < 0)
            first = s;
        total += s;
        ++n;
        state.SetIterationTime(s);
        view->object().destroy_immediate();
        for (int i = 0; i < 5; ++i) r.loop.run_frame();
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["last_load_finished_ms"] = r.finish_s * 1000;
    state.counters["mean_ms"] = n ? total / n * 1000 : 0;
}
BENCHMARK(BM_TapToFirstDrawnFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutPage(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) r.loop.run_frame();
}
BENCHMARK(BM_FrameWithoutPage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameWithUnchangedPage(benchmark::State& state) {
    Rig& r = rig();
    WebView* view = nullptr;
    if (r.open("privacy.html", view) < 0) {
        state.SkipWithError("the page was not drawn");
        return;
    }
    // Past the first periodic picture, so the page is as it stays.
    const auto settle = Clock::now();
    while (Clock::now() - settle < std::chrono::milliseconds(1500)) r.loop.run_frame();
    const long self_kb = rss_kb("self") - r.rss_before_kb;
    int processes = 0;
    const long children_kb = descendants_rss_kb(processes);
    const std::uint64_t version = view->picture() ? view->picture()->version() : 0;
    for (auto _ : state) r.loop.run_frame();
    state.counters["app_added_MiB"] = static_cast<double>(self_kb) / 1024.0;
    state.counters["webkit_processes_MiB"] = static_cast<double>(children_kb) / 1024.0;
    state.counters["webkit_processes"] = processes;
    state.counters["new_pictures"] =
        static_cast<double>((view->picture() ? view->picture()->version() : 0) != version);
    view->object().destroy_immediate();
    for (int i = 0; i < 5; ++i) r.loop.run_frame();
}
BENCHMARK(BM_FrameWithUnchangedPage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    auto rig = std::make_unique<Rig>();
    g_rig = rig.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig.reset();
    g_rig = nullptr;
    return 0;
}
