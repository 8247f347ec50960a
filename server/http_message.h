// One HTTP request as the routes see it (method, decoded path, query, headers, body, caller) and
// the answer they fill in: a status, a body or a file to stream, and extra headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelumo::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // percent-decoded, without the query
    std::string query;   // the raw text after "?", still encoded
    HeaderList headers;  // as sent, in order
    std::string body;
    // The caller's address, e.g. "127.0.0.1": the connection's peer, or the client a trusted
    // proxy forwarded the request for.
    std::string remote_addr;
    std::string peer_addr;  // the address the connection comes from

    // The first header of that name (case-insensitive), or "".
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    HeaderList headers;
    // When set, the file's bytes are the body (streamed; `body` is ignored).
    std::filesystem::path file;
    // Closes the connection after this answer.
    bool close = false;

    void set_content(std::string text, std::string type) {
        body = std::move(text);
        content_type = std::move(type);
    }
    void set_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

}  // namespace pelumo::server
