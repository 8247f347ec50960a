#include "tests/logic/net/net_test_env.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/runtime/services.h"

namespace pelumo::testing {

StubServer::StubServer() {
    server_.Post(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

StubServer::~StubServer() {
    // Stopping before the server runs would leave it running.
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
}

void StubServer::reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    canned_[path].emplace_back(status, std::move(body));
}

std::vector<SeenRequest> StubServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void StubServer::handle(const httplib::Request& req, httplib::Response& res) {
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
    if (!upstream_port_) {
        res.status = 404;
        return;
    }
    httplib::Client upstream("127.0.0.1", upstream_port_);
    httplib::Headers headers;
    if (req.has_header("Authorization"))
        headers.emplace("Authorization", req.get_header_value("Authorization"));
    auto result = upstream.Post(req.path, headers, req.body, req.get_header_value("Content-Type"));
    if (!result) {
        res.status = 502;
        return;
    }
    res.status = result->status;
    res.set_content(result->body, result->get_header_value("Content-Type"));
}

NetEnv::NetEnv(const std::string& server_url, const std::string& config_json)
    : data_(dir_.path() / "data") {
    PlatformOptions options;
    options.folders.data_dir = data_.string();
    options.folders.cache_dir = (dir_.path() / "cache").string();
    options.config.server = server_url;
    if (!config_json.empty()) {
        const auto file = dir_.path() / "config.json";
        std::ofstream(file) << config_json;
        options.config.config_file = file.string();
    }
    options.headless = true;
    std::string error;
    platform_ = Platform::open(options, error);
    if (!platform_)
        throw std::runtime_error("platform: " + error);
    http_ = std::make_unique<HttpClient>(loop_.queue());
    Services services;
    services.loop = &loop_;
    services.platform = platform_.get();
    services.http = http_.get();
    Services::install(services);
}

NetEnv::~NetEnv() {
    Services::clear();
    http_.reset();
}

bool NetEnv::pump(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        loop_.run_frame();
    }
    return true;
}

void NetEnv::run(int frames) {
    for (int i = 0; i < frames; ++i) loop_.run_frame();
}

std::vector<std::string> form_names(const std::string& body) {
    std::vector<std::string> names;
    std::stringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');)
        names.push_back(pair.substr(0, pair.find('=')));
    return names;
}

std::string form_value(const std::string& body, const std::string& name) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

int closed_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace pelumo::testing
