// pelumo-server as its own process: the first output line names the chosen port, the data
// survives a restart, development codes exist only with their flag, HTTPS works with a
// certificate, and plain HTTP is refused off loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

TEST(ServerProcess, ServesHttpsWithTheGivenCertificate) {
    Fixture f;
    auto cert = f.dir.path() / "cert.pem";
    auto key = f.dir.path() / "key.pem";
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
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

}  // namespace
}  // namespace pelumo::server::testing
