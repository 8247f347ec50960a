// A real recording end to end: speech spoken by espeak-ng is fed to the microphone through SDL's
// disk driver, recorded and trimmed, saved as a WAV file (checked with soxi), and played back
// through the audio service, where it is heard in the mixed output of the disk driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "engine/audio/microphone.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/media/audio_manager.h"
#include "logic/media/audio_recorder.h"
#include "logic/media/sav_wav.h"
#include "support/run_process.h"

namespace {

using Hotfix::Manager::AudioManager;
using pelumo::testing::run_process;

constexpr int kRate = 44100;

std::vector<float> read_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// Loudness in windows of 10 ms of mono samples.
std::vector<double> envelope(const std::vector<float>& s) {
    std::vector<double> e;
    for (std::size_t at = 0; at + 441 <= s.size(); at += 441) {
        double sum = 0;
        for (std::size_t i = at; i < at + 441; ++i) sum += double(s[i]) * s[i];
        e.push_back(std::sqrt(sum / 441));
    }
    return e;
}

// The best normalised correlation of `needle`'s envelope anywhere in `hay`'s.
double best_match(const std::vector<double>& hay, const std::vector<double>& needle) {
    double best = 0;
    if (needle.empty() || hay.size() < needle.size())
        return 0;
    double nn = 0;
    for (double v : needle) nn += v * v;
    for (std::size_t off = 0; off + needle.size() <= hay.size(); ++off) {
        double hn = 0, dot = 0;
        for (std::size_t i = 0; i < needle.size(); ++i) {
            dot += hay[off + i] * needle[i];
            hn += hay[off + i] * hay[off + i];
        }
        if (hn > 0 && nn > 0)
            best = std::max(best, dot / std::sqrt(hn * nn));
    }
    return best;
}

TEST(RealRecording, SpokenSpeechIsRecordedSavedAndHeardWhenPlayedBack) {
    pelumo::testing::TempDir dir;
    // 0.5 s of silence, the speech, 1 s of silence; raw float samples for the microphone.
    const std::string wav = dir.file("speech.wav"), raw = dir.file("speech.raw");
    ASSERT_EQ(
        run_process({"/usr/bin/espeak-ng", "-v", "cmn", "-w", wav, "床前明月光，疑是地上霜。"})
            .exit_code,
        0);
    auto sox = run_process(
        {"/usr/bin/sox", wav, "-t", "f32", "-c", "1", "-r", "44100", raw, "pad", "0.5", "1.0"});
    ASSERT_EQ(sox.exit_code, 0) << sox.output;
    const auto input = read_floats(raw);
    ASSERT_GT(input.size(), std::size_t{2 * kRate});

    ::setenv("SDL_DISKAUDIODELAY", "2", 1);
    pelumo::FrameLoop loop(0.02);
    pelumo::PlatformOptions po;
    po.folders.data_dir = dir.file("data");
    po.folders.cache_dir = dir.file("cache");
    po.headless = true;
    std::string error;
    auto platform = pelumo::Platform::open(po, error);
    ASSERT_TRUE(platform) << error;
    const std::string out = dir.file("out.raw");
    pelumo::SoundPoolOptions so;
    so.device.driver = "disk";
    so.device.device = out;
    auto pool = std::make_unique<pelumo::SoundPool>(so);
    ASSERT_EQ(pool->driver(), "disk");
    pelumo::MicrophoneOptions mo;
    mo.driver = "disk";
    mo.device = raw;
    pelumo::Microphone mic(mo, &loop);
    pelumo::HttpClient http(loop.queue());
    pelumo::Services services;
    services.loop = &loop;
    services.platform = platform.get();
    services.sound = pool.get();
    services.http = &http;
    services.microphone = &mic;
    pelumo::Services::install(services);
    loop.add_hook(pelumo::FramePhase::Update, [] { AudioManager::instance()->Update(); });
    pelumo::Log::set_stderr(false);

    // Record for the whole input, then end: trimmed to the speech and its margins.
    Tool::AudioRecorder recorder;
    ASSERT_TRUE(recorder.HasMicrophone());
    std::optional<Tool::AudioRecorder::Clip> clip;
    recorder.StartRecording([&](Tool::AudioRecorder::Clip c) { clip = c; }, 99);
    const int frames = static_cast<int>(input.size() / (0.02 * kRate)) + 10;
    for (int i = 0; i < frames; ++i) loop.run_frame();
    recorder.EndRecording(false);
    ASSERT_TRUE(clip && *clip);
    const std::string name = "record_1001_3_1";
    ASSERT_TRUE(Tool::SavWav::Save(name, **clip));
    const std::string saved = (platform->device().data_folder() / (name + ".wav")).string();

    // The file: mono, 44100 Hz, 16-bit, as long as the speech and 0.1 s on each side.
    auto info = [&](const char* flag) {
        auto r = run_process({"/usr/bin/soxi", flag, saved});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return r.output;
    };
    EXPECT_EQ(std::stoi(info("-c")), 1);
    EXPECT_EQ(std::stoi(info("-r")), 44100);
    EXPECT_EQ(std::stoi(info("-b")), 16);
    std::size_t first = 0, last = input.size() - 1;
    while (first < input.size() && !(std::fabs(input[first] * Tool::SavWav::MultiTime) > 0.01f))
        ++first;
    while (last > first && !(std::fabs(input[last]) > 0.01f)) --last;
    const double expected = static_cast<double>(last - first) / kRate + 0.2;
    EXPECT_NEAR(std::stod(info("-D")), expected, 0.2);

    // Played back through the audio service: the recording is in the mixed output.
    std::string done;
    AudioManager::instance()->PlaySaveRecordSound(name,
                                                  [&](const std::string& url) { done = url; });
    const Uint64 until = SDL_GetTicks64() + 20000;
    while (done.empty() && SDL_GetTicks64() < until) loop.run_frame();
    ASSERT_FALSE(done.empty());
    const int id = AudioManager::instance()->cacheRecordID;
    while (pool->is_playing(id) && SDL_GetTicks64() < until) SDL_Delay(1);
    SDL_Delay(100);  // the buffers mixed last reach the file
    EXPECT_FALSE(pool->is_playing(id));
    AudioManager::instance()->TryToStopRecordSound();
    pelumo::Services::clear();
    pool.reset();
    pelumo::Log::set_stderr(true);

    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> mixed(bytes.size() / 4);  // 16-bit stereo to mono floats
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + 4 * i, 2);
        std::memcpy(&r, bytes.data() + 4 * i + 2, 2);
        mixed[i] = (l + r) / 65536.0f;
    }
    EXPECT_GT(best_match(envelope(mixed), envelope((*clip)->samples)), 0.9)
        << "the recording is heard in the output";
}

}  // namespace
