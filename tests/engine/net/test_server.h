// Test helpers for the HTTP client: a real HTTP or HTTPS server on a free loopback port, a gate
// that holds a handler until the test opens it, a self-signed certificate, a scratch folder, and
// running frames until something has happened.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/frame_loop.h"

namespace pelumo::testing {

// Holds server handlers until opened; opening is final, and a server's gate opens when the
// server goes, so no handler outlives its test.
class Gate {
public:
    void open();
    // Waits until the gate opens; false when `limit` passed first.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

class TestServer {
public:
    // Plain HTTP.
    TestServer();
    // HTTPS with this certificate and key (PEM files).
    TestServer(const std::filesystem::path& cert, const std::filesystem::path& key);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& http() { return *server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (or https).
    std::string url(const std::string& path) const;
    Gate& gate() { return gate_; }

private:
    void start();
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = -1;
    std::thread thread_;
    Gate gate_;
};

// A certificate for 127.0.0.1 signed by itself, made with the openssl command.
struct SelfSigned {
    std::filesystem::path cert;
    std::filesystem::path key;
};
SelfSigned make_self_signed(const std::filesystem::path& dir, const std::string& name);

// A fresh, empty folder for one test; removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> files() const;

private:
    std::filesystem::path path_;
};

// Runs frames of `loop` until `done()` holds; false when `limit` of real time passed first.
bool run_until(FrameLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits (without running frames) until something was posted to `queue`, at most `limit`.
void wait_for_post(const MainThreadQueue& queue,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

}  // namespace pelumo::testing
