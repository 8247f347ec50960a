/*
 * Stores handlers by path and passes each request to one of them. An exact GET path wins over a
 * folder, and folders are tried in the order they were added. Registration takes no lock, so it
 * has to be finished before requests arrive.
 */
#include "server/router.h"

namespace pelumo::server {

void Router::post(const std::string& path, Handler handler) {
    posts_[path] = std::move(handler);
}

void Router::get(const std::string& path, Handler handler) {
    gets_[path] = std::move(handler);
}

void Router::get_below(const std::string& prefix, FolderHandler handler) {
    folders_.emplace_back(prefix, std::move(handler));
}

void Router::handle(const HttpRequest& req, HttpResponse& res) const {
    bool get = req.method == "GET" || req.method == "HEAD";
    if (req.method == "POST") {
        if (auto it = posts_.find(req.path); it != posts_.end()) {
            return it->second(req, res);
        }
    } else if (get) {
        if (auto it = gets_.find(req.path); it != gets_.end()) {
            return it->second(req, res);
        }
        for (const auto& [prefix, handler] : folders_) {
            if (req.path.compare(0, prefix.size(), prefix) == 0) {
                return handler(req, req.path.substr(prefix.size()), res);
            }
        }
    }
    // A known path asked for with another method, such as PUT, also ends here and gets 404, not
    // 405.
    res.status = 404;
    res.set_content(not_found_(req.path, 404), "application/json; charset=utf-8");
}

}  // namespace pelumo::server
