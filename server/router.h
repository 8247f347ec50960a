// Which handler answers a request: exact paths by method, and GET (and HEAD) below a folder
// prefix. Anything else gets 404 with the error envelope for its path.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/http_message.h"

namespace pelumo::server {

class Router {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // `rest` is the request path below the prefix.
    using FolderHandler =
        std::function<void(const HttpRequest&, const std::string& rest, HttpResponse&)>;
    using NotFound = std::function<std::string(const std::string& path, int status)>;

    explicit Router(NotFound not_found) : not_found_(std::move(not_found)) {}

    void post(const std::string& path, Handler handler);
    void get(const std::string& path, Handler handler);
    // `prefix` starts and ends with "/".
    void get_below(const std::string& prefix, FolderHandler handler);

    void handle(const HttpRequest& req, HttpResponse& res) const;

private:
    std::unordered_map<std::string, Handler> posts_;
    std::unordered_map<std::string, Handler> gets_;
    std::vector<std::pair<std::string, FolderHandler>> folders_;
    NotFound not_found_;
};

}  // namespace pelumo::server
