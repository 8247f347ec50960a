// pelumo-server: the reference account gateway, logic server, content host and product web
// pages. Prints "listening on HOST:PORT" as its first line on standard output once the port is
// open, logs to standard error, and stops cleanly on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <sys/resource.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>

#include "engine/core/log.h"
#include "server/reference_server.h"

namespace {

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:8080" splits at index 5 into
// host "::1" and port 8080. A missing colon or an empty host gives false. On false, host and port
// may already have been overwritten, so callers must not use them.
bool split_listen(const std::string& text, std::string& host, int& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = text.substr(0, colon);
    // The brackets only fence off an IPv6 address from the port; they are dropped because the
    // address itself has none.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops quietly at the first character that is not a digit, so the count it used must
        // cover all the text after the colon: "80x" uses 2 of 3 and is refused. Empty or
        // overflowing port text throws and ends in the catch below.
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Exit codes: 0 after serving ended normally, 1 when the server could not be set up or serving
// failed, 2 for a malformed --listen. Parse errors and --help leave earlier, with the code CLI11
// picks.
int main(int argc, char** argv) {
    using pelumo::Log;
    pelumo::server::ServerOptions options;
    std::string listen = "127.0.0.1:8080";

    CLI::App app{"pelumo-server: reference account gateway, logic server and content host"};
    app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks a free port)")
        ->capture_default_str();
    app.add_option("--db", options.db,
                   "SQLite database file (created when missing) or a postgresql:// connection "
                   "string")
        ->required();
    app.add_option("--content", options.content, "content pack folder (with ClassTable.json)")
        ->required();
    app.add_option("--web", options.web, "folder of the product web pages")->required();
    app.add_option("--tls-cert", options.tls_cert, "PEM certificate chain: serve HTTPS");
    app.add_option("--tls-key", options.tls_key, "PEM private key of the certificate");
    app.add_flag("--dev-codes", options.dev_codes,
                 "write verification codes to the log and serve GET /dev/last-code to loopback");
    app.add_option("--trusted-proxy", options.trusted_proxies,
                   "a load balancer (address or ADDRESS/BITS; repeatable) whose X-Forwarded-For "
                   "names the caller");
    app.add_option("--gate-prefix", options.gate_prefix, "URL prefix of the account gateway")
        ->capture_default_str();
    app.add_option("--logic-prefix", options.logic_prefix, "URL prefix of the logic server")
        ->capture_default_str();
    app.add_option("--content-prefix", options.content_prefix, "URL prefix of the content packs")
        ->capture_default_str();
    app.add_option("--web-prefix", options.web_prefix, "URL prefix of the web pages")
        ->capture_default_str();
    app.add_option("--threads", options.threads, "request threads")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    auto& limits = options.http;
    // The options take seconds while the limits hold milliseconds, so the defaults go through
    // doubles: 10000 ms is shown as 10. The parser writes into these variables, and they are
    // converted back after parsing.
    double head_timeout = static_cast<double>(limits.head_timeout.count()) / 1000;
    double idle_timeout = static_cast<double>(limits.idle_timeout.count()) / 1000;
    app.add_option("--head-timeout", head_timeout,
                   "seconds a new connection has to send its whole first request head")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    app.add_option("--idle-timeout", idle_timeout,
                   "seconds a kept-alive connection has to send its next request head")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    app.add_option("--max-connections", limits.max_connections, "open connections in total")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str();
    app.add_option("--max-connections-per-client", limits.max_connections_per_client,
                   "open connections per caller address")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str();
    app.add_option("--codes-per-client", options.codes_per_client,
                   "verification codes per caller address and hour (0: no limit)")
        ->capture_default_str();
    app.add_option("--codes-per-minute", options.codes_per_minute,
                   "verification codes for everyone per minute (0: no limit)")
        ->capture_default_str();
    app.add_option("--records-cache", options.records_cache,
                   "users whose record list is kept ready (0 when several servers share the "
                   "database)")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    // The cast drops any part below a millisecond; the smallest value the range check lets
    // through, 0.01, becomes 10 ms.
    limits.head_timeout = std::chrono::milliseconds(static_cast<long long>(head_timeout * 1000));
    limits.idle_timeout = std::chrono::milliseconds(static_cast<long long>(idle_timeout * 1000));

    if (!split_listen(listen, options.host, options.port)) {
        std::cerr << "--listen wants HOST:PORT, got " << listen << "\n";
        return 2;
    }

    // Signals are taken by a waiting thread, never by a handler in the middle of a request.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits its creator's signal mask, so the block has to come before the server
    // and the waiter exist. A thread started earlier could take SIGINT or SIGTERM with the default
    // action and end the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed would otherwise raise SIGPIPE and kill the
    // process; ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Each open connection is a file descriptor: allow as many as the system lets this
    // process have, so the connection limits are the server's and not the default 1024.
    rlimit files{};
    // Raising the soft limit up to the hard one needs no privilege. If either call fails, startup
    // goes on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        pelumo::server::ReferenceServer server(options);
        int port = server.bind();
        // Prints the port that bind returned, not the requested one, since with port 0 only the
        // returned one is real.
        std::printf("listening on %s:%d\n", options.host.c_str(), port);
        // Standard output is buffered in full when it is a pipe or file, so without the flush a
        // program waiting for this line might not see it.
        std::fflush(stdout);
        Log::info("pelumo-server listening on " + options.host + ":" + std::to_string(port) +
                  (options.tls_cert.empty() ? " (http)" : " (https)") +
                  (options.dev_codes ? ", development codes on" : ""));
        // Shared by the main thread and the waiter: it tells a real stop signal from the wake-up
        // sent below, and lets the waiter leave its loop if serving ends without ever being seen
        // as running.
        std::atomic<bool> finished{false};
        std::thread waiter([&server, &finished, signals] {
            int received = 0;
            // Works only because both signals are blocked; one that arrived since the mask was set
            // is still pending and is taken here at once.
            sigwait(&signals, &received);
            if (finished) {
                return;
            }
            Log::info("stopping on signal " + std::to_string(received));
            // A signal that comes before serving has begun waits for it, so it is not lost.
            while (!server.running() && !finished) {
                std::this_thread::yield();
            }
            server.stop();
        });
        // Blocks the main thread until the waiter calls stop() or serving ends by itself.
        bool ok = server.run();
        // Must be set before the wake-up signal, or the waiter would log it as a stop request.
        finished = true;
        if (!ok) {
            Log::error("serving stopped with an error");
        }
        // Wake the waiter when serving ended by itself.
        pthread_kill(waiter.native_handle(), SIGTERM);
        // The waiter holds references to server and finished, so it has to end before they go out
        // of scope.
        waiter.join();
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        Log::error(std::string("pelumo-server: ") + e.what());
        return 1;
    }
}
