/*
 * Runs an HTTP or HTTPS server on its own thread while the test acts as its client. start()
 * installs the handlers, binds the port and returns once the accept loop runs. Canned replies and
 * the record of requests are shared between threads under mutex_, while the cut-off switch and the
 * upstream port are atomics. In canned mode a POST is recorded first, then answered from its
 * path's queue, by the upstream server, or with 404.
 */
#include "support/stub_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace pelumo::testing {

void Gate::open() {
    {
        // Set under the lock, so a waiter that has just found the gate closed cannot miss the
        // notification.
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    cv_.notify_all();
}

bool Gate::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [this] { return open_; });
}

StubServer::StubServer(Posts posts) : server_(std::make_unique<httplib::Server>()) {
    start(posts);
}

StubServer::StubServer(const std::filesystem::path& cert, const std::filesystem::path& key)
    : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), tls_(true) {
    start(Posts::Routed);
}

void StubServer::start(Posts posts) {
    EXPECT_TRUE(server_->is_valid());
    // An idle kept-alive connection holds a worker thread, so it is dropped after one second.
    server_->set_keep_alive_timeout(1);
    // Runs before routes and mounted folders are tried, so the cut-off covers them as well.
    server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        if (cut_off_) {
            // Headers promise a body that never comes: the connection closes mid-reply.
            res.set_content_provider(
                1024, "application/octet-stream",
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The pattern matches every path and httplib tries routes in the order added, so a POST route
    // added later through http() is not reached in this mode.
    if (posts == Posts::Canned)
        server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            handle_post(req, res);
        });
    port_ = server_->bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0);
    // Connections made before the accept loop runs wait in the listen backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    while (!server_->is_running()) std::this_thread::yield();
}

StubServer::~StubServer() {
    // The order matters: a handler still waiting at the gate would hold up the join, and the
    // thread ends only after stop().
    gate_.open();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string StubServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void StubServer::mount(const std::string& prefix, const std::filesystem::path& dir) {
    server_->set_mount_point(prefix, dir.string());
}

void StubServer::reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    // Replies queue up per path: after two calls the first two POSTs get them in order, and a
    // third goes upstream or gets 404.
    canned_[path].emplace_back(status, std::move(body));
}

std::vector<SeenRequest> StubServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void StubServer::handle_post(const httplib::Request& req, httplib::Response& res) {
    // The reply is copied out so that the lock is free before any upstream call; a slow upstream
    // then does not block seen() or other handlers.
    std::optional<std::pair<int, std::string>> canned;
    {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                         req.get_header_value("Authorization")});
        auto it = canned_.find(req.path);
        if (it != canned_.end() && !it->second.empty()) {
            canned = it->second.front();
            it->second.pop_front();
        }
    }
    if (canned) {
        res.status = canned->first;
        res.set_content(canned->second, "application/json");
        return;
    }
    // Read once, so the test and the use below see the same value even if forward_to() runs
    // meanwhile.
    const int upstream_port = upstream_port_;
    if (!upstream_port) {
        res.status = 404;
        return;
    }
    httplib::Client upstream("127.0.0.1", upstream_port);
    httplib::Headers headers;
    if (req.has_header("Authorization"))
        headers.emplace("Authorization", req.get_header_value("Authorization"));
    auto result = upstream.Post(req.path, headers, req.body, req.get_header_value("Content-Type"));
    // No answer at all from upstream becomes 502; an error status it sends is passed on unchanged.
    if (!result) {
        res.status = 502;
        return;
    }
    res.status = result->status;
    res.set_content(result->body, result->get_header_value("Content-Type"));
}

SelfSigned make_self_signed(const std::filesystem::path& dir, const std::string& name) {
    SelfSigned s{dir / (name + ".crt"), dir / (name + ".key")};
    // -nodes leaves the key without a passphrase, so the server can load it unattended. The IP
    // entry in subjectAltName is what clients match when they connect by address.
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        s.key.string() + "' -out '" + s.cert.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return s;
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, so the system picks the port and getsockname tells which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
    EXPECT_GT(port_, 0) << "no loopback port could be bound";
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace pelumo::testing
