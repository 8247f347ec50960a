#include "server/reference_server.h"

#include <httplib.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "server/request_log.h"
#include "server/secrets.h"

namespace pelumo::server {

namespace {

ServerOptions normalised(ServerOptions options) {
    init_secrets();
    options.gate_prefix = normalise_prefix(options.gate_prefix);
    options.logic_prefix = normalise_prefix(options.logic_prefix);
    options.content_prefix = normalise_prefix(options.content_prefix);
    options.web_prefix = normalise_prefix(options.web_prefix);
    if (options.threads == 0) {
        options.threads = 1;
    }
    return options;
}

std::unique_ptr<httplib::Server> make_http(const ServerOptions& options) {
    if (options.tls_cert.empty() != options.tls_key.empty()) {
        throw std::runtime_error("--tls-cert and --tls-key go together");
    }
    if (options.tls_cert.empty()) {
        if (!is_loopback(options.host) && options.host != "localhost") {
            throw std::runtime_error(
                "plain HTTP is for loopback only; give --tls-cert and "
                "--tls-key to listen on " +
                options.host);
        }
        return std::make_unique<httplib::Server>();
    }
    auto tls =
        std::make_unique<httplib::SSLServer>(options.tls_cert.c_str(), options.tls_key.c_str());
    if (!tls->is_valid()) {
        throw std::runtime_error("cannot load the TLS certificate or key");
    }
    return tls;
}

std::vector<std::pair<std::string, std::string>> request_fields(const httplib::Request& req) {
    return {req.params.begin(), req.params.end()};
}

}  // namespace

ReferenceServer::ReferenceServer(ServerOptions options, Clock clock)
    : options_(normalised(std::move(options))),
      clock_(std::move(clock)),
      storage_(open_storage(options_.db, options_.threads)),
      table_(load_class_table(options_.content)),
      api_(options_, *storage_, table_, clock_),
      content_(options_.content_prefix, options_.content),
      web_(options_.web_prefix, options_.web),
      http_(make_http(options_)) {
    configure();
}

ReferenceServer::~ReferenceServer() {
    stop();
}

void ReferenceServer::configure() {
    auto& http = *http_;
    std::size_t threads = options_.threads;
    // The library owns the queue it asks for and deletes it when it stops.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(options_.max_body);
    // The size limit above holds for bodies with a Content-Length only; a chunked body would be
    // read whole before any handler sees it, so such uploads are refused before reading.
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content(api_.error_body(req.path, 411), "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100);
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(5);
    http.set_write_timeout(5);
    api_.mount(http);
    content_.mount(http);
    web_.mount(http);
    http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.body.empty() && !res.is_chunked_content_provider_ && !res.content_length_) {
            res.set_content(api_.error_body(req.path, res.status),
                            "application/json; charset=utf-8");
        }
    });
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                Log::error("request " + req.path + " failed: " + e.what());
            } catch (...) {
                Log::error("request " + req.path + " failed");
            }
            res.status = 500;
            res.set_content(api_.error_body(req.path, 500), "application/json; charset=utf-8");
        });
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::string line = req.method + " " + req.path + " " + std::to_string(res.status) +
                           " from " + req.remote_addr;
        auto fields = masked_fields(request_fields(req));
        if (!fields.empty()) {
            line += " " + fields;
        }
        Log::info(line);
    });
}

int ReferenceServer::bind() {
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host);
    } else {
        port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on " + options_.host + ":" +
                                 std::to_string(options_.port));
    }
    return port_;
}

bool ReferenceServer::run() {
    return http_->listen_after_bind();
}

void ReferenceServer::stop() {
    if (http_) {
        http_->stop();
    }
}

bool ReferenceServer::running() const {
    return http_->is_running();
}

}  // namespace pelumo::server
