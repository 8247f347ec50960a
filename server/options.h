// Settings of one server process, filled from the command line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "server/http_server.h"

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
    // Load balancers (addresses or networks) whose "X-Forwarded-For" names the caller; nobody
    // else's is believed.
    std::vector<std::string> trusted_proxies;
    // Threads serving the connections and running the routes; also the number of database
    // connections.
    std::size_t threads = 16;
    // Deadlines and sizes of requests, and open connections per caller and in total.
    HttpLimits http;
    // Verification codes per caller address and hour, and for the whole server per minute
    // (0 turns a rule off); on top of one code per number a minute.
    std::size_t codes_per_client = 10;
    std::size_t codes_per_minute = 60;
    // Users whose record-list reply is kept ready (0: none). Several servers sharing one
    // database must turn it off, since an upload to one would not reach the others' copies.
    std::size_t records_cache = 10'000;
};

// Puts a "/" at both ends of a prefix ("api" -> "/api/", "" -> "/").
std::string normalise_prefix(std::string prefix);

}  // namespace pelumo::server
