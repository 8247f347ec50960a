// The yardstick for the reference server's routes: the same HTTP stack, threads and limits,
// answering POST /trivial with a fixed logic-server envelope of the given size, with no
// database, no JSON work and no request log. bench/server/run.sh measures a route against it
// in the same run. Prints "listening on 127.0.0.1:PORT" first; stops on SIGINT or SIGTERM.
#include <pthread.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "server/http_server.h"

int main(int argc, char** argv) {
    std::size_t bytes = 1000;
    std::size_t threads = 16;
    int port = 0;
    CLI::App app{"a trivial endpoint on the reference server's HTTP stack"};
    app.add_option("--bytes", bytes, "size of the reply body")->capture_default_str();
    app.add_option("--threads", threads, "serving threads")->capture_default_str();
    app.add_option("--port", port, "loopback port (0 picks one)")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    std::string head = R"({"status":200,"message":"成功","data":")";
    std::string tail = R"("})";
    std::string reply =
        head +
        std::string(bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0,
                    'x') +
        tail;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    using namespace pelumo::server;
    HttpServer server(
        HttpLimits{}, threads,
        [&reply](const HttpRequest& req, HttpResponse& res) {
            if (req.method == "POST" && req.path == "/trivial") {
                res.set_content(reply, "application/json; charset=utf-8");
            } else {
                res.status = 404;
            }
        },
        [](const std::string&, int status) { return std::to_string(status); }, nullptr);
    int bound = server.bind("127.0.0.1", port);
    std::printf("listening on 127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    std::thread waiter([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        while (!server.running()) {
            std::this_thread::yield();
        }
        server.stop();
    });
    server.run();
    waiter.join();
    return 0;
}
