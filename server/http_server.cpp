#include "server/http_server.h"

#include <sys/resource.h>

#include <openssl/ssl.h>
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
#include <map>
#include <mutex>
#include <optional>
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

    // One open connection as the accounting sees it.
    struct Slot {
        std::string address;
        bool proxy = false;
        asio::any_io_executor strand;
        // While the connection waits for its client; used on the connection's strand only.
        beast::tcp_stream* waiting_stream = nullptr;
        // Under the mutex: its place among the waiting, and whether it was closed to make room.
        std::optional<std::uint64_t> waiting_key;
        bool evicted = false;
    };

    // Connections closed to make room that have not ended yet, at most.
    static constexpr std::size_t kMaxEvicting = 16;

    // Connection accounting outlives the io_context below, whose destruction ends the sessions.
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::size_t> per_client;
    std::size_t total = 0;
    std::size_t max_total = 0;
    // Connections waiting for their client (a TLS handshake or a request head), in the order
    // they began to wait; when every place is taken the first makes room for a newcomer.
    std::map<std::uint64_t, std::shared_ptr<Slot>> waiting;
    std::uint64_t next_wait = 0;
    std::size_t evicting = 0;

    std::atomic<bool> serving{false};
    std::atomic<bool> stopped{false};
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};

    // Keeps a connection counted while its session runs.
    class Ticket {
    public:
        Ticket(Impl& impl, std::shared_ptr<Slot> slot) : impl_(&impl), slot_(std::move(slot)) {}
        Ticket(Ticket&& other) noexcept
            : impl_(std::exchange(other.impl_, nullptr)), slot_(std::move(other.slot_)) {}
        Ticket(const Ticket&) = delete;
        ~Ticket() {
            if (impl_) {
                impl_->release(*slot_);
            }
        }
        const std::shared_ptr<Slot>& slot() const { return slot_; }

    private:
        Impl* impl_;
        std::shared_ptr<Slot> slot_;
    };

    // 0 when the connection is admitted, else the status to refuse it with. A trusted proxy's
    // connections count towards the total only. With every place taken, the connection that
    // has waited longest for its client is closed to make room; only when none is waiting is
    // the newcomer turned away.
    // An admitted connection waits for its client from this moment on, not from when its
    // session first runs, so the connections that arrived first are the first to make room.
    int admit(const std::shared_ptr<Slot>& slot) {
        std::lock_guard lock(mutex);
        if (!slot->proxy) {
            auto mine = per_client.find(slot->address);
            if (mine != per_client.end() && mine->second >= limits.max_connections_per_client) {
                return 429;
            }
        }
        if (total >= max_total && !make_room()) {
            return 503;
        }
        if (!slot->proxy) {
            ++per_client[slot->address];
        }
        ++total;
        slot->waiting_key = next_wait;
        waiting.emplace(next_wait++, slot);
        return 0;
    }

    // Under the mutex: closes the connection that has waited longest, if any.
    bool make_room() {
        if (waiting.empty() || evicting >= kMaxEvicting) {
            return false;
        }
        auto oldest = waiting.begin();
        auto slot = oldest->second;
        waiting.erase(oldest);
        slot->waiting_key.reset();
        slot->evicted = true;
        ++evicting;
        asio::post(slot->strand, [slot] {
            if (slot->waiting_stream) {
                slot->waiting_stream->cancel();
            }
        });
        return true;
    }

    void release(const Slot& slot) {
        std::lock_guard lock(mutex);
        if (!slot.proxy) {
            auto it = per_client.find(slot.address);
            if (it != per_client.end() && --it->second == 0) {
                per_client.erase(it);
            }
        }
        if (slot.evicted) {
            --evicting;
        }
        // A session ended while waiting (the server stopping) leaves no entry behind, whose
        // executor would outlive the io_context.
        if (slot.waiting_key) {
            waiting.erase(*slot.waiting_key);
        }
        --total;
    }

    // On the connection's strand, before it waits for its client; false when it was closed to
    // make room already.
    // The first wait keeps the place the connection took when it was admitted.
    bool begin_wait(const std::shared_ptr<Slot>& slot, beast::tcp_stream& stream) {
        std::lock_guard lock(mutex);
        if (slot->evicted) {
            // The cancel posted for it may run after the session (and its stream) is gone.
            slot->waiting_stream = nullptr;
            return false;
        }
        slot->waiting_stream = &stream;
        if (!slot->waiting_key) {
            slot->waiting_key = next_wait;
            waiting.emplace(next_wait++, slot);
        }
        return true;
    }

    // On the strand, once the wait is over; true when the connection was closed to make room
    // meanwhile (what it read, if anything, is still answered, then it closes).
    bool end_wait(Slot& slot) {
        slot.waiting_stream = nullptr;
        std::lock_guard lock(mutex);
        if (slot.waiting_key) {
            waiting.erase(*slot.waiting_key);
            slot.waiting_key.reset();
        }
        return slot.evicted;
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
            auto slot = std::make_shared<Slot>();
            slot->address = address.to_string();
            slot->proxy = proxies.contains(slot->address);
            slot->strand = socket.get_executor();
            if (int refused = admit(slot)) {
                turn_away(socket, refused);
                continue;
            }
            socket.set_option(tcp::no_delay(true), ec);
            Ticket ticket(*this, std::move(slot));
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

    // Closing with unread bytes would reset the connection and could destroy a refusal before
    // the client reads it: end the sending side, then take in what the client still sends, for
    // a moment.
    static awaitable<void> linger(beast::tcp_stream& stream) {
        error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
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

    awaitable<void> plain_session(tcp::socket socket, Ticket ticket) {
        beast::tcp_stream stream(std::move(socket));
        bool refused = co_await serve(stream, ticket.slot());
        if (refused) {
            co_await linger(stream);
        } else {
            error_code ec;
            stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        }
    }

    awaitable<void> tls_session(tcp::socket socket, Ticket ticket) {
        beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
        stream.next_layer().expires_after(limits.head_timeout);
        error_code ec;
        if (!begin_wait(ticket.slot(), stream.next_layer())) {
            co_return;
        }
        co_await stream.async_handshake(ssl::stream_base::server,
                                        asio::redirect_error(use_awaitable, ec));
        if (end_wait(*ticket.slot()) || ec) {
            co_return;
        }
        bool refused = co_await serve(stream, ticket.slot());
        stream.next_layer().expires_after(std::chrono::seconds(1));
        if (refused) {
            // The client may still be sending what was refused, and a TLS shutdown that waits
            // for the client's close_notify takes that data as an error and drops the
            // connection with it unread. So send ours alone, then linger on the bare socket.
            SSL_set_shutdown(stream.native_handle(), SSL_RECEIVED_SHUTDOWN);
            co_await stream.async_shutdown(asio::redirect_error(use_awaitable, ec));
            co_await linger(stream.next_layer());
        } else {
            co_await stream.async_shutdown(asio::redirect_error(use_awaitable, ec));
        }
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
    awaitable<bool> serve(Stream& stream, const std::shared_ptr<Slot>& slot) {
        const std::string& remote = slot->address;
        beast::flat_buffer buffer(limits.max_head_bytes + 64 * 1024);
        for (std::size_t n = 0; n < limits.max_requests_per_connection; ++n) {
            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(limits.max_head_bytes));
            parser.body_limit(limits.max_body);
            auto& socket = beast::get_lowest_layer(stream);
            socket.expires_after(n == 0 ? limits.head_timeout : limits.idle_timeout);
            error_code ec;
            if (!begin_wait(slot, socket)) {
                co_return false;
            }
            co_await http::async_read_header(stream, buffer, parser,
                                             asio::redirect_error(use_awaitable, ec));
            bool evicted = end_wait(*slot);
            if (evicted && ec) {
                co_return false;  // closed to make room for a newcomer
            }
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
            keep_alive = keep_alive && !res.close && !stopped && !evicted &&
                         n + 1 < limits.max_requests_per_connection;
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
