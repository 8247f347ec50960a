// Download throughput of the HTTP client against the curl command on the same 50 MB body from
// the same loopback server, in the same run. Both write the body to a file; both are timed from
// the start of the request to the end of the transfer (curl by its own %{time_total}, so its
// process start is not counted against it). bench/net/run.sh runs it and prints the ratio.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/main_queue.h"
#include "engine/net/http_client.h"

namespace {

constexpr std::size_t kBodyBytes = 50u * 1024u * 1024u;

// The loopback server and a scratch folder, made once for every benchmark of the run.
class Fixture {
public:
    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body.bin"; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
    Fixture() : body_(kBodyBytes, '\0') {
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 8 <= body_.size(); i += 8) {
            const std::uint64_t v = random();
            std::memcpy(&body_[i], &v, 8);
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("pelumo-net-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        server_.Get("/body.bin", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                body_.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body_.data() + offset, length);
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~Fixture() {
        server_.stop();
        thread_.join();
        std::filesystem::remove_all(dir_);
    }

    std::string body_;
    std::filesystem::path dir_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

using Clock = std::chrono::steady_clock;

// Sends one request and drains the queue as the main thread would until it is done.
template <class Send>
double run_client(pelumo::MainThreadQueue& queue, Send send, benchmark::State& state) {
    bool done = false;
    bool ok = false;
    const auto start = Clock::now();
    send([&](const pelumo::HttpResponse& r) {
        done = true;
        ok = r.ok() && (r.body.empty() || r.body.size() == kBodyBytes);
        if (!r.ok())
            state.SkipWithError(("download failed: " + r.error).c_str());
    });
    while (!done) {
        queue.drain();
        std::this_thread::yield();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok && !state.error_occurred())
        state.SkipWithError("wrong body size");
    return seconds;
}

void BM_HttpClientToFile(benchmark::State& state) {
    Fixture& f = Fixture::get();
    pelumo::MainThreadQueue queue;
    pelumo::HttpClient client(queue);
    const auto target = f.file("client.bin");
    for (auto _ : state) {
        state.SetIterationTime(run_client(
            queue,
            [&](pelumo::HttpDoneFn done) { client.get_to_file(f.url(), target, std::move(done)); },
            state));
        if (std::filesystem::file_size(target) != kBodyBytes)
            state.SkipWithError("short file");
        std::filesystem::remove(target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

void BM_HttpClientToMemory(benchmark::State& state) {
    Fixture& f = Fixture::get();
    pelumo::MainThreadQueue queue;
    pelumo::HttpClient client(queue);
    for (auto _ : state) {
        state.SetIterationTime(run_client(
            queue, [&](pelumo::HttpDoneFn done) { client.get(f.url(), std::move(done)); }, state));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

void BM_CurlCommandToFile(benchmark::State& state) {
    Fixture& f = Fixture::get();
    const auto target = f.file("curl.bin");
    const std::string cmd =
        "curl -s -o '" + target.string() + "' -w '%{time_total}' '" + f.url() + "'";
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), &pclose);
        char out[64] = {};
        if (!pipe || !std::fgets(out, sizeof out, pipe.get())) {
            state.SkipWithError("curl did not run");
            break;
        }
        state.SetIterationTime(std::stod(out));
        pipe.reset();
        if (std::filesystem::file_size(target) != kBodyBytes)
            state.SkipWithError("short file");
        std::filesystem::remove(target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

}  // namespace

BENCHMARK(BM_CurlCommandToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_HttpClientToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_HttpClientToMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
