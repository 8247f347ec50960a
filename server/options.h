// Settings of one server process, filled from the command line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace pelumo::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;    // 0 picks a free port
    std::string db;  // a SQLite file path or a "postgresql://" connection string
    std::filesystem::path content;
    std::filesystem::path web;
    // URL prefixes; each starts and ends with "/". The gateway's and the logic server's base
    // addresses point at the first two.
    std::string gate_prefix = "/";
    std::string logic_prefix = "/";
    std::string content_prefix = "/content/";
    std::string web_prefix = "/web/";
    std::string tls_cert;  // both set: HTTPS
    std::string tls_key;
    bool dev_codes = false;
    std::size_t threads = 16;
    std::size_t max_body = 1024 * 1024;
};

// Puts a "/" at both ends of a prefix ("api" -> "/api/", "" -> "/").
std::string normalise_prefix(std::string prefix);

}  // namespace pelumo::server
