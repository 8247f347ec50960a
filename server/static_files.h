// Serves the files of one folder below a URL prefix: content packs and the product's web pages.
// A request path is resolved inside the folder only: "..", ".", empty or absolute pieces,
// back-slashes and NUL are refused, and a path that leaves the folder through a symbolic link is
// refused too. Replies carry Content-Length and an ETag, and answer a matching If-None-Match
// with 304.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_message.h"
#include "server/router.h"

namespace pelumo::server {

// The regular file `relative` names inside `root` (a folder's "index.html" for a folder), or
// nothing when the path is unsafe, leaves the folder or names no file.
std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& root,
                                                    std::string_view relative);

// The MIME type for a file name's extension.
std::string mime_type(const std::filesystem::path& file);

// True when an If-None-Match header value matches `etag` ("*" or one of a comma list; weak
// forms compare equal).
bool etag_matches(std::string_view if_none_match, std::string_view etag);

class StaticFolder {
public:
    // `prefix` starts and ends with "/", e.g. "/content/".
    StaticFolder(std::string prefix, std::filesystem::path root);
    void mount(Router& router) const;
    // Answers a GET or HEAD of `relative`, the request path below the prefix.
    void serve(const HttpRequest& req, const std::string& relative, HttpResponse& res) const;

private:
    std::string prefix_;
    std::filesystem::path root_;
};

}  // namespace pelumo::server
