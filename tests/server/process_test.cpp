// pelumo-server as its own process: the first output line names the chosen port, the data
// survives a restart, development codes exist only with their flag, HTTPS works with a
// certificate, plain HTTP is refused off loopback, and slow, idle or flooding clients neither
// stop the others nor grow the server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "harness.h"

extern char** environ;

namespace pelumo::server::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kServer = fs::path(PELUMO_BINARY_DIR) / "bin" / "pelumo-server";

// Runs the server with `args`; reads "listening on HOST:PORT" from its standard output.
class ServerProcess {
public:
    ServerProcess(std::vector<std::string> args, const fs::path& log) {
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        args.insert(args.begin(), kServer.string());
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, kServer.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + kServer.string());
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // The first output line, or "" when the process ends (or says nothing for 30 s).
    std::string first_line() {
        std::string line;
        char c;
        while (true) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0 || read(out_, &c, 1) != 1) {
                return line;
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }
    int port() {
        auto line = first_line();
        auto colon = line.rfind(':');
        EXPECT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
        return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }
    // Sends SIGTERM and gives the exit status.
    int stop() { return stop_with(SIGTERM); }
    int wait_exit() { return stop_with(0); }
    pid_t pid() const { return pid_; }

private:
    int stop_with(int sig) {
        if (sig) {
            kill(pid_, sig);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid_ = -1;
    int out_ = -1;
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> base_args(const Fixture& f, const std::string& listen = "127.0.0.1:0") {
    return {"--listen",         listen,  "--db",        f.db.url(), "--content",
            f.content.string(), "--web", f.web.string()};
}

TEST(ServerProcess, SignedInUserAndRecordSurviveARestart) {
    Fixture f;
    auto args = base_args(f);
    args.push_back("--dev-codes");
    Session session;
    {
        ServerProcess server(args, f.dir.path() / "log1.txt");
        httplib::Client client("127.0.0.1", server.port());
        session = sign_in(client, "13800138000");
        auto r = nlohmann::ordered_json{{"UserID", session.phone},
                                        {"ClassID", 2},
                                        {"StudyStatus", 3},
                                        {"StudyCount", 4},
                                        {"ChaptersJsonStr", "[{\"ChType\":1}]"}};
        ASSERT_EQ(body_json(post_record(client, session.logic_token, r))["status"], 200);
        EXPECT_EQ(server.stop(), 0);
    }
    auto first_log = read_all(f.dir.path() / "log1.txt");
    EXPECT_NE(first_log.find("[I] pelumo-server listening on"), std::string::npos);
    EXPECT_EQ(first_log.find(session.logic_token), std::string::npos);

    ServerProcess again(base_args(f), f.dir.path() / "log2.txt");
    httplib::Client client("127.0.0.1", again.port());
    auto login = body_json(client.Post("/api/v1/login",
                                       nlohmann::json{{"token", session.logic_token}}.dump(),
                                       "application/json"));
    EXPECT_EQ(login["status"], 200);
    auto list = records_of(client, session);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["StudyStatus"], 3);
    EXPECT_EQ(list[1]["StudyCount"], 4);
    EXPECT_EQ(list[1]["ChaptersJsonStr"], "[{\"ChType\":1}]");

    // Without --dev-codes there is neither the route nor the log line.
    auto sent = body_json(
        client.Post("/user/anon/getVerificationCode", httplib::Params{{"phone", "13900139000"}}));
    EXPECT_EQ(sent["result"], 0);
    auto dev = client.Get("/dev/last-code?phone=13900139000");
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->status, 404);
    EXPECT_EQ(again.stop(), 0);
    auto log = read_all(f.dir.path() / "log2.txt");
    EXPECT_EQ(log.find("development code"), std::string::npos);
    EXPECT_NE(log.find("no text-message service"), std::string::npos);
}

// A self-signed certificate for 127.0.0.1 and its key in `dir`; false when openssl failed.
bool make_certificate(const fs::path& cert, const fs::path& key) {
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

TEST(ServerProcess, ServesHttpsWithTheGivenCertificate) {
    Fixture f;
    auto cert = f.dir.path() / "cert.pem";
    auto key = f.dir.path() / "key.pem";
    ASSERT_TRUE(make_certificate(cert, key)) << "openssl could not make a certificate";
    auto args = base_args(f);
    args.insert(args.end(), {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ServerProcess server(args, f.dir.path() / "log.txt");
    int port = server.port();

    httplib::SSLClient tls("127.0.0.1", port);
    tls.set_ca_cert_path(cert.c_str());
    tls.enable_server_certificate_verification(true);
    auto page = tls.Get("/web/index.html");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<p>你好</p>");

    httplib::SSLClient untrusted("127.0.0.1", port);
    untrusted.enable_server_certificate_verification(true);
    untrusted.set_ca_cert_path((f.dir.path() / "none.pem").c_str());
    EXPECT_FALSE(untrusted.Get("/web/index.html"));
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcess, RefusesBadSettings) {
    Fixture f;
    struct Case {
        std::string listen;
        std::vector<std::string> extra;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"0.0.0.0:0", {}, "plain HTTP is for loopback only"},
        {"127.0.0.1:0", {"--tls-cert", (f.dir.path() / "missing.pem").string()}, "go together"},
        {"127.0.0.1:99999", {}, "HOST:PORT"},
        {"127.0.0.1", {}, "HOST:PORT"},
    };
    for (const auto& c : cases) {
        auto args = base_args(f, c.listen);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto log = f.dir.path() / "bad.txt";
        ServerProcess server(args, log);
        EXPECT_EQ(server.first_line(), "") << c.says;
        EXPECT_NE(server.wait_exit(), 0) << c.says;
        EXPECT_NE(read_all(log).find(c.says), std::string::npos) << read_all(log);
    }
}

// A loopback connection to `port` from `source` (any 127.x.y.z), or -1.
int connect_from(const std::string& source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits up to `ms` for the server to end the connection; gives what it sent before.
std::optional<std::string> read_until_closed(int fd, int ms) {
    std::string got;
    char buf[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) {
            return std::nullopt;
        }
        auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            return got;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM").
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

// Each slow or idle connection is a descriptor in this process too.
void allow_descriptors(rlim_t wanted) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

class Sockets {
public:
    ~Sockets() {
        for (int fd : fds) {
            ::close(fd);
        }
    }
    std::vector<int> fds;
};

// Reads from `fd` until what came in contains `text` (true) or ten seconds pass without it.
bool read_until(int fd, const std::string& text, std::string* got = nullptr) {
    std::string in;
    char buf[4096];
    while (in.find(text) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10'000) <= 0) {
            return false;
        }
        auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            return false;
        }
        in.append(buf, static_cast<std::size_t>(n));
    }
    if (got) {
        *got = in;
    }
    return true;
}

// Waits (up to ten seconds) until the last complete TLS record waiting unread on `fd` is the
// size of a TLS 1.3 alert (2 bytes, the inner type and a 16-byte tag): the server's close_notify
// has arrived, so it has moved on to closing the connection.
bool close_notify_waiting(int fd) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<unsigned char> peeked(256 * 1024);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10'000) != 1) {
            return false;
        }
        auto n = ::recv(fd, peeked.data(), peeked.size(), MSG_PEEK);
        if (n <= 0) {
            return false;
        }
        std::size_t at = 0;
        std::size_t last = 0;
        while (at + 5 <= static_cast<std::size_t>(n)) {
            std::size_t length = (std::size_t{peeked[at + 3]} << 8) | peeked[at + 4];
            if (at + 5 + length > static_cast<std::size_t>(n)) {
                break;
            }
            last = length;
            at += 5 + length;
        }
        if (at == static_cast<std::size_t>(n) && last == 19) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// Over TLS as over plain HTTP, a refused client that is still sending its request reads the
// refusal: the server ends its side and takes in the rest for a moment instead of resetting.
TEST(ServerProcess, ARefusalOverTlsReachesAClientStillSending) {
    Fixture f;
    auto cert = f.dir.path() / "cert.pem";
    auto key = f.dir.path() / "key.pem";
    ASSERT_TRUE(make_certificate(cert, key)) << "openssl could not make a certificate";
    auto args = base_args(f);
    args.insert(args.end(), {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ServerProcess server(args, f.dir.path() / "log.txt");
    int port = server.port();
    ASSERT_GT(port, 0);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
    ASSERT_TRUE(context);
    // A body far over the limit is refused from its head. The client sends its head, and once
    // the refusal is on its way sends the body as well, as one that writes its whole request
    // before reading would: the connection must not be reset under it, and the refusal and the
    // server's close_notify must arrive.
    for (int round = 0; round < 3; ++round) {
        int fd = connect_from("127.0.0.1", port);
        ASSERT_GE(fd, 0);
        std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
        SSL_set_fd(tls.get(), fd);
        ASSERT_EQ(SSL_connect(tls.get()), 1);
        std::string request =
            "POST /api/v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: 5000000\r\n\r\n";
        ASSERT_GT(SSL_write(tls.get(), request.data(), static_cast<int>(request.size())), 0);
        ASSERT_TRUE(close_notify_waiting(fd)) << "round " << round << ": no close_notify";
        std::string chunk(16 * 1024, 'x');
        int sent = 0;
        while (sent < 12 &&
               SSL_write(tls.get(), chunk.data(), static_cast<int>(chunk.size())) > 0) {
            ++sent;
        }
        EXPECT_EQ(sent, 12) << "round " << round << ": the connection was reset while sending";
        std::string answer;
        char buf[4096];
        int n = 0;
        while ((n = SSL_read(tls.get(), buf, sizeof buf)) > 0) {
            answer.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << "round " << round << ": " << answer;
        EXPECT_EQ(SSL_get_error(tls.get(), n), SSL_ERROR_ZERO_RETURN) << "round " << round;
        ::close(fd);
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcess, AtTheConnectionCapTheConnectionWaitingLongestMakesRoom) {
    Fixture f;
    auto args = base_args(f);
    // Only making room closes a connection here: no quiet or kept-alive one runs out of time on
    // its own, however slowly a loaded machine runs the test.
    args.insert(args.end(),
                {"--max-connections", "4", "--head-timeout", "3600", "--idle-timeout", "3600"});
    constexpr int kClosedWithin = 120'000;  // ms: how long a closing may take on a loaded machine
    ServerProcess server(args, f.dir.path() / "log.txt");
    int port = server.port();
    ASSERT_GT(port, 0);
    const std::string page = "GET /web/index.html HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string body = "<p>你好</p>";
    auto served = [&](int fd) { return send_all(fd, page) && read_until(fd, body); };

    // Every place taken: two connections that never said anything, one kept alive after its
    // answer, then another quiet one.
    Sockets open;
    auto connect = [&](const char* from) {
        open.fds.push_back(connect_from(from, port));
        return open.fds.back();
    };
    int quiet1 = connect("127.0.6.1");
    int quiet2 = connect("127.0.6.2");
    int kept = connect("127.0.6.3");
    ASSERT_TRUE(served(kept));
    int quiet3 = connect("127.0.6.4");
    // Newcomers are served, and the connections that waited longest are closed for them: the
    // two quiet ones first, whatever the order between them.
    int first = connect("127.0.6.5");
    ASSERT_TRUE(served(first));
    int second = connect("127.0.6.6");
    ASSERT_TRUE(served(second));
    EXPECT_TRUE(read_until_closed(quiet1, kClosedWithin))
        << "the first quiet connection is still open";
    EXPECT_TRUE(read_until_closed(quiet2, kClosedWithin))
        << "the second quiet connection is still open";
    EXPECT_TRUE(served(kept)) << "the kept-alive connection waited less and stays";
    int third = connect("127.0.6.7");
    ASSERT_TRUE(served(third));
    EXPECT_TRUE(read_until_closed(quiet3, kClosedWithin));

    // Connections in the middle of a request are never closed to make room: with all four
    // sending their bodies, a newcomer is turned away.
    for (int fd : {first, second, kept, third}) {
        ASSERT_TRUE(send_all(fd,
                             "POST /api/v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: "
                             "application/json\r\nExpect: 100-continue\r\nContent-Length: "
                             "2\r\n\r\n"));
        ASSERT_TRUE(read_until(fd, "100 Continue"));
    }
    auto refused = read_until_closed(connect("127.0.6.8"), kClosedWithin);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("HTTP/1.1 503", 0), 0u) << *refused;
    for (int fd : {first, second, kept, third}) {
        std::string answer;
        ASSERT_TRUE(send_all(fd, "{}") && read_until(fd, "\"status\"", &answer));
        EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    }
    EXPECT_EQ(server.stop(), 0) << read_all(f.dir.path() / "log.txt");
}

TEST(ServerProcess, SlowAndFloodingClientsDoNotStopTheOthers) {
    constexpr int kSlow = 1000;
    constexpr int kSlowPerAddress = 50;
    constexpr int kClients = 8;
    constexpr int kRequests = 100;
    constexpr int kFloodHeaders = 3'000'000;
    allow_descriptors(4096);
    Fixture f;
    auto args = base_args(f);
    args.push_back("--dev-codes");
    ServerProcess server(args, f.dir.path() / "log.txt");
    int port = server.port();
    ASSERT_GT(port, 0);
    httplib::Client setup("127.0.0.1", port);
    auto session = sign_in(setup, "13800138000");
    long rss_before = status_kb(server.pid(), "VmRSS");

    // A thousand connections from twenty addresses that never finish their request head.
    Sockets slow;
    for (int i = 0; i < kSlow; ++i) {
        int fd = connect_from("127.0.1." + std::to_string(1 + i / kSlowPerAddress), port);
        ASSERT_GE(fd, 0) << "slow connection " << i;
        slow.fds.push_back(fd);
        send_all(fd, "POST /api/v1/getuserrecord HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
    }
    // One connection streaming three million headers.
    std::atomic<std::size_t> flood_sent{0};
    std::atomic<bool> flood_cut{false};
    std::thread flood([&] {
        int fd = connect_from("127.0.2.1", port);
        if (fd < 0) {
            return;
        }
        std::string lines;
        for (int i = 0; i < 1000; ++i) {
            lines += "X-Flood: " + std::string(100, 'v') + "\r\n";
        }
        bool ok = send_all(fd, "GET /web/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        for (int i = 0; ok && i < kFloodHeaders / 1000; ++i) {
            ok = send_all(fd, lines);
            if (ok) {
                flood_sent += lines.size();
            }
        }
        flood_cut = !ok;
        ::close(fd);
    });

    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(10);
            for (int n = 0; n < kRequests; ++n) {
                bool ok = false;
                if (n % 2 == 0) {
                    auto page = client.Get("/web/index.html");
                    ok = page && page->status == 200 && page->body == "<p>你好</p>";
                } else {
                    auto list = client.Post("/api/v1/getuserrecord",
                                            httplib::Params{{"userid", session.phone},
                                                            {"uid", std::to_string(session.uid)},
                                                            {"token", session.gate_token},
                                                            {"typeId", "123"}});
                    ok = list && list->status == 200 &&
                         list->body.find("\"status\":200") != std::string::npos;
                }
                ++(ok ? answered : wrong);
                if (!ok) {
                    break;  // one lost answer is enough; do not wait out every time-out
                }
            }
        });
    }
    for (auto& t : clients) {
        t.join();
    }
    flood.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(answered.load(), kClients * kRequests);
    EXPECT_TRUE(flood_cut) << "the server read all " << flood_sent << " bytes of headers";
    EXPECT_LT(flood_sent.load(), 64u * 1024 * 1024);
    long peak = status_kb(server.pid(), "VmHWM");
    long rss_after = status_kb(server.pid(), "VmRSS");
    ::testing::Test::RecordProperty("server_rss_before_kb", static_cast<int>(rss_before));
    ::testing::Test::RecordProperty("server_peak_kb", static_cast<int>(peak));
    // Generous for the sanitizer build; holding the flood took hundreds of megabytes.
    EXPECT_LT(rss_after - rss_before, 64 * 1024) << "before " << rss_before << " kB";
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcess, DeadlinesAndPerCallerLimitsCloseConnections) {
    allow_descriptors(1024);
    Fixture f;
    auto args = base_args(f);
    args.insert(args.end(), {"--head-timeout", "0.3", "--idle-timeout", "0.3",
                             "--max-connections-per-client", "10"});
    ServerProcess server(args, f.dir.path() / "log.txt");
    int port = server.port();
    ASSERT_GT(port, 0);

    // A head that never ends and a connection that never starts one are both closed.
    Sockets held;
    for (int i = 0; i < 5; ++i) {
        held.fds.push_back(connect_from("127.0.3.1", port));
        send_all(held.fds.back(), "GET /web/index.html HTTP/1.1\r\nHost: x\r\nX-Half");
        held.fds.push_back(connect_from("127.0.3.1", port));
    }
    // A kept-alive connection that goes quiet after its answer is closed too.
    held.fds.push_back(connect_from("127.0.3.1", port));
    send_all(held.fds.back(), "GET /web/index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    for (int fd : held.fds) {
        ASSERT_GE(fd, 0);
        auto rest = read_until_closed(fd, 10'000);
        EXPECT_TRUE(rest) << "still open after ten seconds";
    }

    // Ten connections from one address are held; the eleventh is turned away at once while
    // other addresses are served.
    Sockets ten;
    for (int i = 0; i < 10; ++i) {
        ten.fds.push_back(connect_from("127.0.4.1", port));
        send_all(ten.fds.back(), "GET /web/index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    for (int fd : ten.fds) {
        char c;
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10'000), 1);
        ASSERT_EQ(::recv(fd, &c, 1, MSG_PEEK), 1);
    }
    int eleventh = connect_from("127.0.4.1", port);
    auto refused = read_until_closed(eleventh, 10'000);
    ::close(eleventh);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("HTTP/1.1 429", 0), 0u) << *refused;
    httplib::Client other("127.0.0.1", port);
    auto page = other.Get("/web/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace pelumo::server::testing
