/*
 * Builds the server from its options and wires the parts together. A request goes from the HTTP
 * listener to the router, which passes it to an API or folder handler, and the answered request
 * then becomes a line in the log. Construction opens storage and mounts the routes but not the
 * port: bind() does that, and run() serves after it.
 */
#include "server/reference_server.h"

#include <stdexcept>

#include "server/listen_address.h"
#include "server/secrets.h"

namespace pelumo::server {

namespace {

// Runs in the first member initialiser, so libsodium is ready and the prefixes have their final
// form before storage, the API and the folders are built from them.
ServerOptions normalised(ServerOptions options) {
    init_secrets();
    options.gate_prefix = normalise_prefix(options.gate_prefix);
    options.logic_prefix = normalise_prefix(options.logic_prefix);
    options.content_prefix = normalise_prefix(options.content_prefix);
    options.web_prefix = normalise_prefix(options.web_prefix);
    if (options.threads == 0) {
        options.threads = 1;
    }
    // Both empty means plain HTTP. One without the other ends construction here, before the
    // database is opened.
    if (options.tls_cert.empty() != options.tls_key.empty()) {
        throw std::runtime_error("--tls-cert and --tls-key go together");
    }
    return options;
}

bool is_form_post(const HttpRequest& req) {
    // rfind() from position 0 is a starts-with test, so a type followed by "; charset=utf-8" still
    // counts as a form.
    return req.method == "POST" &&
           req.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

// Form bodies up to this size are shown (masked) in the log; longer ones by their size.
constexpr std::size_t kLoggedFormBytes = 8 * 1024;

}  // namespace

ReferenceServer::ReferenceServer(ServerOptions options, Clock clock)
    : options_(normalised(std::move(options))),
      address_(listen_address(options_.host, !options_.tls_cert.empty())),
      clock_(std::move(clock)),
      storage_(open_storage(options_.db, options_.threads)),
      table_(load_class_table(options_.content)),
      api_(options_, *storage_, table_, clock_),
      content_(options_.content_prefix, options_.content),
      web_(options_.web_prefix, options_.web),
      router_(
          [this](const std::string& path, int status) { return api_.error_body(path, status); }) {
    // The routes are in place before the HttpServer exists, so no request can meet a half-filled
    // router.
    api_.mount(router_);
    content_.mount(router_);
    web_.mount(router_);
    http_ = std::make_unique<HttpServer>(
        options_.http, options_.threads,
        [this](const HttpRequest& req, HttpResponse& res) { router_.handle(req, res); },
        [this](const std::string& path, int status) { return api_.error_body(path, status); },
        [this](const HttpRequest& req, const HttpResponse& res) {
            RequestLine line{req.method, req.path, res.status, req.remote_addr, {}};
            // A POST of another type leaves `fields` empty, so neither its body nor its query text
            // is logged.
            if (is_form_post(req)) {
                line.fields = req.body.size() <= kLoggedFormBytes ? req.body : "";
            } else if (req.method != "POST") {
                line.fields = req.query.size() <= kLoggedFormBytes ? req.query : "";
            }
            log_.add(std::move(line));
        },
        options_.tls_cert, options_.tls_key);
    http_->trust_proxies(TrustedProxies(options_.trusted_proxies));
}

ReferenceServer::~ReferenceServer() {
    stop();
}

int ReferenceServer::bind() {
    port_ = http_->bind(address_, options_.port);
    return port_;
}

bool ReferenceServer::run() {
    return http_->run();
}

void ReferenceServer::stop() {
    if (http_) {
        http_->stop();
    }
}

bool ReferenceServer::running() const {
    return http_->running();
}

}  // namespace pelumo::server
