// Recording and video figures. "TrimAndSave99s": trimming a full 99 s microphone clip (speech
// from 2 s to 15 s) and writing the WAV file. "VideoFrame720p": one picture of a 1280 x 720
// H.264 clip (made with the ffmpeg command at start), decoded on the player's worker, put into
// the texture and drawn headless through a video display; counters give the process's CPU time
// per wall time (fractions of one core, decoder thread included), the start latency from open
// to the first picture, and the resident memory while the video plays. "VideoDecode720p": the
// decoder alone on one thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "bench/support/resident_memory.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_display.h"
#include "engine/video/video_player.h"
#include "logic/media/sav_wav.h"

namespace pelumo {
namespace {

using bench::resident_megabytes;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("pelumo-media-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_TrimAndSave99s(benchmark::State& state) {
    Log::set_stderr(false);
    constexpr int kRate = 44100;
    std::vector<float> clip(99 * kRate, 0.0f);
    for (int i = 2 * kRate; i < 15 * kRate; ++i) clip[i] = 0.3f * std::sin(i * 0.05f);
    for (auto _ : state) {
        auto trimmed = Tool::SavWav::TrimSilence(clip, 0.01f, 1, kRate);
        benchmark::DoNotOptimize(Tool::SavWav::Save("bench_record", *trimmed, scratch()));
    }
}
BENCHMARK(BM_TrimAndSave99s)->Unit(benchmark::kMillisecond)->MinTime(1.0);

std::string make_720p() {
    const std::string path = (scratch() / "clip720.mp4").string();
    if (std::filesystem::exists(path))
        return path;
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/ffmpeg", "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
              "testsrc2=size=1280x720:rate=25:duration=8", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=8", "-c:v", "libx264", "-preset",
              "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return path;
}

void BM_VideoFrame720p(benchmark::State& state) {
    Log::set_stderr(false);
    register_controls();
    const std::string file = make_720p();
    FrameLoop loop{0.04};
    Scene scene{&loop};
    auto display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
    SceneObject* canvas = scene.create_object("Canvas");
    canvas->add_component<Canvas>();
    SceneObject* screen = scene.create_object("Video", canvas);
    screen->rect().set_size_delta({1920, 1080});
    auto* view = screen->add_component<VideoDisplay>();
    VideoPlayerOptions options;
    options.follow_clock = true;  // each frame waits for its picture
    auto player = std::make_shared<VideoPlayer>("VideoPlayer", options);
    view->set_player(player);

    // Start latency: open to the first picture in the texture, on the real clock.
    double latency = 0;
    {
        const double t0 = now();
        bool first = false;
        auto id = player->add_listener([&](VideoPlayer&, VideoEvent e) {
            if (e == VideoEvent::FirstFrameReady)
                first = true;
        });
        player->open(file);
        while (!first && now() - t0 < 10) player->update(0.0);
        latency = now() - t0;
        player->remove_listener(id);
    }
    player->play();
    const double wall0 = now();
    const double cpu0 = cpu_seconds();
    double rss = 0;
    for (auto _ : state) {
        if (player->state() == VideoPlayer::State::Finished)
            player->play();
        player->update(0.04);
        view->refresh();
        display->draw_now();
        display->renderer().finish();
        rss = std::max(rss, resident_megabytes());
    }
    const double wall = now() - wall0;
    state.counters["cores"] = wall > 0 ? (cpu_seconds() - cpu0) / wall : 0;
    state.counters["start_latency_ms"] = latency * 1000;
    state.counters["rss_MB"] = rss;
    state.SetLabel(display->renderer().driver_name());
    player->close();
}
BENCHMARK(BM_VideoFrame720p)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The decoder alone: one 1280 x 720 picture decoded and converted to RGBA on this thread.
void BM_VideoDecode720p(benchmark::State& state) {
    const std::string file = make_720p();
    VideoDecoder decoder;
    if (!decoder.open(file)) {
        state.SkipWithError(decoder.error().c_str());
        return;
    }
    VideoFrame frame;
    for (auto _ : state) {
        if (!decoder.next_frame(frame)) {
            decoder.rewind();
            decoder.next_frame(frame);
        }
        benchmark::DoNotOptimize(frame.rgba.data());
    }
}
BENCHMARK(BM_VideoDecode720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pelumo
