// One reference server: the database, the class table, the API routes and the two file folders
// on one HTTP (or HTTPS) listener. bind() opens the port; run() serves until stop().
#pragma once

#include <memory>

#include "server/api.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/request_log.h"
#include "server/router.h"
#include "server/static_files.h"

namespace pelumo::server {

class ReferenceServer {
public:
    // Opens the database (creating or upgrading its schema), reads the class table and checks
    // the listening address; throws std::runtime_error on a database, address or TLS set-up
    // failure.
    explicit ReferenceServer(ServerOptions options, Clock clock = system_clock());
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // Binds the listening socket and returns the port (the chosen one when the port was 0);
    // throws when the address cannot be bound.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    void stop();
    bool running() const;
    int port() const { return port_; }
    const ServerOptions& options() const { return options_; }
    // Waits until the request log has written every request answered so far.
    void flush_log() { log_.flush(); }

private:
    ServerOptions options_;
    std::string address_;
    Clock clock_;
    std::unique_ptr<Storage> storage_;
    ClassTable table_;
    Api api_;
    StaticFolder content_;
    StaticFolder web_;
    Router router_;
    RequestLog log_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
};

}  // namespace pelumo::server
