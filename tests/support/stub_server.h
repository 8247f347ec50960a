// The one loopback HTTP stub server of the tests: a real HTTP or HTTPS server on a free loopback
// port that it holds for its whole life (nothing else can take the port meanwhile). It serves
// folders, answers POSTs with canned replies (or passes them on to an upstream server), records
// what it was sent, can cut every answer off mid-reply (a peer that goes away: the client sees a
// network failure) and holds handlers behind a gate until the test opens it. Custom routes go
// through http(). `RefusingPort` is a loopback port bound for the test and never listened on, so
// a connection to it is refused for as long as the test runs.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

struct SeenRequest {
    std::string path;
    std::string body;
    std::string content_type;
    std::string authorization;
};

class StubServer {
public:
    // Who answers POSTs: the routes the test adds through http(), or the canned replies (and the
    // upstream server) of reply() and forward_to(), for every path.
    enum class Posts { Routed, Canned };

    // Plain HTTP.
    explicit StubServer(Posts posts = Posts::Routed);
    // HTTPS with this certificate and key (PEM files).
    StubServer(const std::filesystem::path& cert, const std::filesystem::path& key);
    ~StubServer();
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    httplib::Server& http() { return *server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (or https).
    std::string url(const std::string& path = "") const;
    Gate& gate() { return gate_; }

    // Serves the files below `dir` under `prefix` ("/content").
    void mount(const std::string& prefix, const std::filesystem::path& dir);
    // A canned reply for `path`: answers the next POST to it (Posts::Canned).
    void reply(const std::string& path, int status, std::string body);
    // POSTs without a canned reply go on to the server on this loopback port, else 404
    // (Posts::Canned).
    void forward_to(int upstream_port) { upstream_port_ = upstream_port; }
    // Every POST received, in order (Posts::Canned).
    std::vector<SeenRequest> seen() const;
    // While on, every answer stops after its headers and the connection closes.
    void set_cut_off(bool on) { cut_off_ = on; }

private:
    void start(Posts posts);
    void handle_post(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = -1;
    std::thread thread_;
    Gate gate_;
    std::atomic<bool> cut_off_{false};
    std::atomic<int> upstream_port_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<std::pair<int, std::string>>> canned_;
    std::vector<SeenRequest> seen_;
};

// A certificate for 127.0.0.1 signed by itself, made with the openssl command.
struct SelfSigned {
    std::filesystem::path cert;
    std::filesystem::path key;
};
SelfSigned make_self_signed(const std::filesystem::path& dir, const std::string& name);

class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace pelumo::testing
