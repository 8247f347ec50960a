// The server's HTTP/1.1 listener (plain or TLS), event-driven: a few threads serve every open
// connection, so a slow or idle client costs a socket and a small buffer, never a thread.
// Each connection is held to limits: a deadline for the whole request head, the head's size
// and header count, the body's size and deadline, requests per connection, and open
// connections per client address and in total. A refused request gets an HTTP error answer
// (or, for a connection over the limits, a 503 and the close) without delaying anyone else.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/forwarded.h"
#include "server/http_message.h"

namespace pelumo::server {

struct HttpLimits {
    // From the connection's start (or the TLS handshake's) to the end of the first request head.
    std::chrono::milliseconds head_timeout{10'000};
    // A kept-alive connection's wait for the whole head of its next request.
    std::chrono::milliseconds idle_timeout{5'000};
    // Reading a request body, once its head is in.
    std::chrono::milliseconds body_timeout{30'000};
    // Writing one answer: this, plus one second per 256 KiB of it.
    std::chrono::milliseconds write_timeout{30'000};
    std::size_t max_head_bytes = 16 * 1024;
    std::size_t max_headers = 100;
    std::size_t max_body = 1024 * 1024;
    std::size_t max_requests_per_connection = 100;
    std::size_t max_connections = 10'000;  // also held under the open-file limit
    std::size_t max_connections_per_client = 64;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // The body of an answer the HTTP layer gives by itself (400, 411, 413, 431, 500, 503), for
    // the request path (empty when the path was never read).
    using ErrorBody = std::function<std::string(const std::string& path, int status)>;
    // Told about every answered request, after its answer is written.
    using Logger = std::function<void(const HttpRequest&, const HttpResponse&)>;

    // `tls_cert` and `tls_key` (PEM files) both set serve HTTPS; throws std::runtime_error when
    // they cannot be loaded. `threads` threads serve the connections and run the handler.
    HttpServer(HttpLimits limits, std::size_t threads, Handler handler, ErrorBody error_body,
               Logger logger, const std::string& tls_cert = {}, const std::string& tls_key = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Peers whose "X-Forwarded-For" names the caller (load balancers); set before run(). A
    // trusted proxy's connections count towards the total only, not towards a per-client limit:
    // they carry many callers, and the proxy holds its own limit on them.
    void trust_proxies(TrustedProxies proxies);

    // Listens on the numeric address `address` and `port` (0 picks a free one); returns the
    // port, and throws std::runtime_error when the address cannot be bound.
    int bind(const std::string& address, int port);
    // Serves until stop(); returns false when serving could not start.
    bool run();
    // Ends serving; safe from any thread, also before run().
    void stop();
    bool running() const;

    // Open connections now (for tests and the log).
    std::size_t open_connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelumo::server
