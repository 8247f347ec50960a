#include "server/http_server.h"

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "server/form.h"

namespace pelumo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using boost::system::error_code;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The highest number of connections the open-file limit leaves room for.
std::size_t connections_the_file_limit_allows() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    // Room for the database, its journal, log files and the listening socket.
    return limit.rlim_cur > 128 ? static_cast<std::size_t>(limit.rlim_cur - 64) : 64;
}

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    std::size_t threads;
    Handler handler;
    ErrorBody error_body;
    Logger logger;
    std::unique_ptr<ssl::context> tls;
    TrustedProxies proxies;

    // Connection accounting outlives the io_context below, whose destruction ends the sessions.
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::size_t> per_client;
    std::size_t total = 0;
    std::size_t max_total = 0;

    std::atomic<bool> serving{false};
    std::atomic<bool> stopped{false};
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};

    // Keeps a connection counted while its session runs.
    class Ticket {
    public:
        Ticket(Impl& impl, std::string address, bool proxy)
            : impl_(&impl), address_(std::move(address)), proxy_(proxy) {}
        Ticket(Ticket&& other) noexcept
            : impl_(std::exchange(other.impl_, nullptr)),
              address_(std::move(other.address_)),
              proxy_(other.proxy_) {}
        Ticket(const Ticket&) = delete;
        ~Ticket() {
            if (impl_) {
                impl_->release(address_, proxy_);
            }
        }
        const std::string& address() const { return address_; }

    private:
        Impl* impl_;
        std::string address_;
        bool proxy_;
    };

    // 0 when the connection is admitted, else the status to refuse it with.
    // A trusted proxy's connections count towards the total only.
    int admit(const std::string& address, bool proxy) {
        std::lock_guard lock(mutex);
        if (total >= max_total) {
            return 503;
        }
        if (!proxy) {
            auto& mine = per_client[address];
            if (mine >= limits.max_connections_per_client) {
                return 429;
            }
            ++mine;
        }
        ++total;
        return 0;
    }

    void release(const std::string& address, bool proxy) {
        std::lock_guard lock(mutex);
        if (!proxy) {
            auto it = per_client.find(address);
            if (it != per_client.end() && --it->second == 0) {
                per_client.erase(it);
            }
        }
        --total;
    }

    // Answers a connection over the limits with one non-blocking write and closes it: no
    // session, no buffer, no wait.
    void turn_away(tcp::socket& socket, int status) {
        auto body = error_body("", status);
        std::string reply = "HTTP/1.1 " + std::to_string(status) +
                            (status == 429 ? " Too Many Requests" : " Service Unavailable") +
                            "\r\nContent-Type: " + kJson +
                            "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
        error_code ec;
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(reply), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    awaitable<void> accept_loop() {
        for (;;) {
            error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(
                asio::make_strand(ioc), asio::redirect_error(use_awaitable, ec));
            if (ec) {
                if (!acceptor.is_open() || ec == asio::error::operation_aborted) {
                    co_return;
                }
                // Out of file descriptors or a connection that died while queued: wait a
                // moment instead of spinning on the same error.
                asio::steady_timer pause(ioc, std::chrono::milliseconds(20));
                co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
                continue;
            }
            auto remote = socket.remote_endpoint(ec);
            if (ec) {
                continue;
            }
            auto address = remote.address();
            if (address.is_v6() && address.to_v6().is_v4_mapped()) {
                address = address.to_v6().to_v4();
            }
            std::string text = address.to_string();
            bool proxy = proxies.contains(text);
            if (int refused = admit(text, proxy)) {
                turn_away(socket, refused);
                continue;
            }
            socket.set_option(tcp::no_delay(true), ec);
            Ticket ticket(*this, std::move(text), proxy);
            auto executor = socket.get_executor();
            if (tls) {
                asio::co_spawn(executor, tls_session(std::move(socket), std::move(ticket)),
                               asio::detached);
            } else {
                asio::co_spawn(executor, plain_session(std::move(socket), std::move(ticket)),
                               asio::detached);
            }
        }
    }

    awaitable<void> plain_session(tcp::socket socket, Ticket ticket) {
        beast::tcp_stream stream(std::move(socket));
        bool refused = co_await serve(stream, ticket.address());
        error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (refused) {
            // Closing with unread bytes would reset the connection and could destroy the
            // refusal before the client reads it: take in what it still sends, for a moment.
            stream.expires_after(std::chrono::seconds(1));
            std::array<char, 16 * 1024> scratch;
            for (std::size_t taken = 0; taken < 256 * 1024;) {
                auto n = co_await stream.async_read_some(asio::buffer(scratch),
                                                         asio::redirect_error(use_awaitable, ec));
                if (ec) {
                    break;
                }
                taken += n;
            }
        }
    }

    awaitable<void> tls_session(tcp::socket socket, Ticket ticket) {
        beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
        stream.next_layer().expires_after(limits.head_timeout);
        error_code ec;
        co_await stream.async_handshake(ssl::stream_base::server,
                                        asio::redirect_error(use_awaitable, ec));
        if (ec) {
            co_return;
        }
        co_await serve(stream, ticket.address());
        stream.next_layer().expires_after(std::chrono::seconds(1));
        co_await stream.async_shutdown(asio::redirect_error(use_awaitable, ec));
    }

    // Answers with an error envelope and marks the connection for closing.
    template <class Stream>
    awaitable<void> refuse(Stream& stream, const std::string& path, int status, unsigned version) {
        HttpResponse res;
        res.status = status;
        res.set_content(error_body(path, status), kJson);
        res.close = true;
        HttpRequest none;
        co_await write(stream, none, res, version == 0 ? 11 : version, false);
    }

    template <class Message>
    void fill(Message& msg, const HttpResponse& res, unsigned version, bool keep_alive) {
        msg.result(static_cast<unsigned>(res.status));
        msg.version(version);
        msg.keep_alive(keep_alive);
        if (!res.content_type.empty()) {
            msg.set(http::field::content_type, res.content_type);
        }
        for (const auto& [name, value] : res.headers) {
            msg.insert(name, value);
        }
    }

    std::chrono::milliseconds write_deadline(std::uint64_t bytes) const {
        return limits.write_timeout + std::chrono::milliseconds(bytes / (256 * 1024) * 1000);
    }

    template <class Stream>
    awaitable<bool> write(Stream& stream, const HttpRequest& req, HttpResponse& res,
                          unsigned version, bool keep_alive) {
        error_code ec;
        bool head_only = req.method == "HEAD";
        if (!res.file.empty()) {
            http::file_body::value_type file;
            file.open(res.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto size = file.size();
                beast::get_lowest_layer(stream).expires_after(write_deadline(size));
                if (head_only) {
                    http::response<http::empty_body> msg;
                    fill(msg, res, version, keep_alive);
                    msg.content_length(size);
                    co_await http::async_write(stream, msg,
                                               asio::redirect_error(use_awaitable, ec));
                } else {
                    http::response<http::file_body> msg;
                    fill(msg, res, version, keep_alive);
                    msg.body() = std::move(file);
                    msg.prepare_payload();
                    co_await http::async_write(stream, msg,
                                               asio::redirect_error(use_awaitable, ec));
                }
                co_return !ec;
            }
            res.file.clear();
            res.status = 404;
            res.set_content("not found", "text/plain; charset=utf-8");
        }
        http::response<http::string_body> msg;
        fill(msg, res, version, keep_alive);
        auto size = res.body.size();
        bool no_body = res.status == 204 || res.status == 304 || res.status < 200;
        if (!no_body) {
            msg.body() = head_only ? std::string() : std::move(res.body);
            msg.content_length(size);
        }
        beast::get_lowest_layer(stream).expires_after(write_deadline(size));
        co_await http::async_write(stream, msg, asio::redirect_error(use_awaitable, ec));
        co_return !ec;
    }

    // The request as the routes see it; false when its target cannot be decoded.
    bool to_request(http::request<http::string_body>&& msg, const std::string& remote,
                    HttpRequest& req) const {
        req.method = std::string(msg.method_string());
        std::string_view target = view(msg.target());
        auto question = target.find('?');
        auto path = percent_decode(target.substr(0, question), false);
        if (!path || path->empty() || path->front() != '/') {
            return false;
        }
        req.path = std::move(*path);
        if (question != std::string_view::npos) {
            req.query = std::string(target.substr(question + 1));
        }
        std::vector<std::string_view> forwarded;
        for (const auto& field : msg) {
            req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            if (equals_ignoring_case(view(field.name_string()), "X-Forwarded-For")) {
                forwarded.push_back(view(field.value()));
            }
        }
        req.body = std::move(msg.body());
        req.peer_addr = remote;
        req.remote_addr = proxies.caller(remote, forwarded);
        return true;
    }

    void dispatch(const HttpRequest& req, HttpResponse& res) {
        try {
            handler(req, res);
        } catch (const std::exception& e) {
            Log::error("request " + req.path + " failed: " + e.what());
            res = HttpResponse{};
            res.status = 500;
            res.set_content(error_body(req.path, 500), kJson);
        } catch (...) {
            Log::error("request " + req.path + " failed");
            res = HttpResponse{};
            res.status = 500;
            res.set_content(error_body(req.path, 500), kJson);
        }
    }

    // The status a request head is refused with before its body is read, or 0.
    int check_head(const http::request_parser<http::string_body>& parser) const {
        const auto& head = parser.get();
        std::size_t count = 0;
        std::size_t lengths = 0;
        for (const auto& field : head) {
            ++count;
            if (field.name() == http::field::content_length) {
                ++lengths;
                if (!all_digits(view(field.value()))) {
                    return 400;
                }
            }
        }
        if (count > limits.max_headers) {
            return 431;
        }
        // Two lengths (even equal ones) are how a request is smuggled past a proxy.
        if (lengths > 1) {
            return 400;
        }
        // A body without a length cannot be checked against the size limit before reading.
        if (head.count(http::field::transfer_encoding) > 0) {
            return 411;
        }
        if (auto length = parser.content_length(); length && *length > limits.max_body) {
            return 413;
        }
        return 0;
    }

    static std::string target_path(const http::request_parser<http::string_body>& parser) {
        std::string_view target = view(parser.get().target());
        return std::string(target.substr(0, target.find('?')));
    }

    template <class Stream>
    awaitable<bool> serve(Stream& stream, const std::string& remote) {
        beast::flat_buffer buffer(limits.max_head_bytes + 64 * 1024);
        for (std::size_t n = 0; n < limits.max_requests_per_connection; ++n) {
            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(limits.max_head_bytes));
            parser.body_limit(limits.max_body);
            auto& socket = beast::get_lowest_layer(stream);
            socket.expires_after(n == 0 ? limits.head_timeout : limits.idle_timeout);
            error_code ec;
            co_await http::async_read_header(stream, buffer, parser,
                                             asio::redirect_error(use_awaitable, ec));
            if (ec) {
                if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
                    co_await refuse(stream, "", 431, 11);
                } else if (ec == http::error::body_limit) {
                    co_await refuse(stream, target_path(parser), 413, parser.get().version());
                } else if (ec.category() ==
                               http::make_error_code(http::error::end_of_stream).category() &&
                           ec != http::error::end_of_stream && ec != http::error::partial_message) {
                    co_await refuse(stream, "", 400, 11);
                } else {
                    co_return false;
                }
                co_return true;
            }
            unsigned version = parser.get().version();
            if (int status = check_head(parser)) {
                co_await refuse(stream, target_path(parser), status, version);
                co_return true;
            }
            if (!parser.is_done()) {
                auto expect = view(parser.get()[http::field::expect]);
                if (equals_ignoring_case(expect, "100-continue")) {
                    http::response<http::empty_body> go_on{http::status::continue_, version};
                    co_await http::async_write(stream, go_on,
                                               asio::redirect_error(use_awaitable, ec));
                    if (ec) {
                        co_return false;
                    }
                }
                socket.expires_after(limits.body_timeout);
                co_await http::async_read(stream, buffer, parser,
                                          asio::redirect_error(use_awaitable, ec));
                if (ec) {
                    if (ec != http::error::body_limit) {
                        co_return false;
                    }
                    co_await refuse(stream, target_path(parser), 413, version);
                    co_return true;
                }
            }
            bool keep_alive = parser.get().keep_alive();
            HttpRequest req;
            HttpResponse res;
            if (!to_request(parser.release(), remote, req)) {
                co_await refuse(stream, "", 400, version);
                co_return true;
            }
            dispatch(req, res);
            keep_alive =
                keep_alive && !res.close && !stopped && n + 1 < limits.max_requests_per_connection;
            bool written = co_await write(stream, req, res, version, keep_alive);
            if (logger) {
                logger(req, res);
            }
            if (!written || !keep_alive) {
                co_return false;
            }
        }
        co_return false;
    }
};

HttpServer::HttpServer(HttpLimits limits, std::size_t threads, Handler handler,
                       ErrorBody error_body, Logger logger, const std::string& tls_cert,
                       const std::string& tls_key)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->threads = threads == 0 ? 1 : threads;
    impl_->handler = std::move(handler);
    impl_->error_body = std::move(error_body);
    impl_->logger = std::move(logger);
    impl_->max_total = std::min(limits.max_connections, connections_the_file_limit_allows());
    if (!tls_cert.empty() || !tls_key.empty()) {
        try {
            auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
            context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                 ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                 ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
            context->use_certificate_chain_file(tls_cert);
            context->use_private_key_file(tls_key, ssl::context::pem);
            impl_->tls = std::move(context);
        } catch (const std::exception&) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
    }
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::trust_proxies(TrustedProxies proxies) {
    impl_->proxies = std::move(proxies);
}

int HttpServer::bind(const std::string& address, int port) {
    error_code ec;
    auto ip = asio::ip::make_address(address, ec);
    auto& acceptor = impl_->acceptor;
    if (!ec) {
        tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) {
            acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
            acceptor.bind(endpoint, ec);
        }
        if (!ec) {
            acceptor.listen(asio::socket_base::max_listen_connections, ec);
        }
    }
    if (ec) {
        error_code ignored;
        acceptor.close(ignored);
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 ec.message());
    }
    return acceptor.local_endpoint().port();
}

bool HttpServer::run() {
    auto& impl = *impl_;
    if (!impl.acceptor.is_open()) {
        return false;
    }
    asio::co_spawn(impl.ioc, impl.accept_loop(), asio::detached);
    impl.serving = true;
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < impl.threads; ++i) {
        others.emplace_back([&impl] { impl.ioc.run(); });
    }
    impl.ioc.run();
    for (auto& t : others) {
        t.join();
    }
    impl.serving = false;
    return true;
}

void HttpServer::stop() {
    impl_->stopped = true;
    impl_->ioc.stop();
}

bool HttpServer::running() const {
    return impl_->serving;
}

std::size_t HttpServer::open_connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->total;
}

}  // namespace pelumo::server
