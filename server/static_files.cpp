/*
 * Turns a request path into a real file, tags it from its metadata and either confirms the
 * client's copy or names the file for sending. The path is checked first as text and again after
 * symbolic links are resolved, because a harmless-looking name can still be a link that points
 * elsewhere. No file content is read here: serve only puts the path in the response. Nothing is
 * kept between requests, so each one looks at the folder as it is then.
 */
#include "server/static_files.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace pelumo::server {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, not text: from root "/srv/pack", "/srv/pack2" is "../pack2" and
// so outside, though the strings share a prefix. Both paths must already be canonical, since this
// looks at neither links nor the disk.
bool inside(const fs::path& root, const fs::path& candidate) {
    auto rel = candidate.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

std::string to_hex(std::uintmax_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%jx", value);
    return buf;
}

// Size and modification time in hex, so 255 bytes gives a tag starting "ff-. The quotes belong to
// the tag as HTTP writes it. A change that keeps both size and time keeps the tag.
std::string make_etag(const fs::path& file, std::error_code& ec) {
    auto size = fs::file_size(file, ec);
    auto mtime = fs::last_write_time(file, ec);
    if (ec) {
        return {};
    }
    auto ticks = static_cast<std::uintmax_t>(mtime.time_since_epoch().count());
    return "\"" + to_hex(size) + "-" + to_hex(ticks) + "\"";
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view strip_weak(std::string_view tag) {
    if (tag.substr(0, 2) == "W/") {
        tag.remove_prefix(2);
    }
    return tag;
}

}  // namespace

std::optional<fs::path> resolve_inside(const fs::path& root, std::string_view relative) {
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    fs::path rel;
    std::size_t start = 0;
    // With <= the loop also sees the empty piece after a final "/": "a/" gives "a", then an empty
    // last piece that ends it, while "a//b" has an empty piece in the middle and is refused.
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        auto piece = relative.substr(start, end - start);
        bool last = end == relative.size();
        if (piece.empty() && last && !rel.empty()) {
            break;  // a trailing "/" names a folder
        }
        if (piece.empty() || piece == "." || piece == "..") {
            return std::nullopt;
        }
        rel /= fs::path(std::string(piece));
        start = end + 1;
    }
    std::error_code ec;
    auto base = fs::canonical(root, ec);
    if (ec) {
        return std::nullopt;
    }
    // canonical fails for a path that does not exist, so a missing file ends here as well.
    auto target = fs::canonical(base / rel, ec);
    if (ec || !inside(base, target)) {
        return std::nullopt;
    }
    if (fs::is_directory(target, ec)) {
        // The index page may itself be a link, so it is resolved and checked again.
        target = fs::canonical(target / "index.html", ec);
        if (ec || !inside(base, target)) {
            return std::nullopt;
        }
    }
    if (!fs::is_regular_file(target, ec)) {
        return std::nullopt;
    }
    return target;
}

std::string mime_type(const fs::path& file) {
    static const std::vector<std::pair<std::string, std::string>> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".srt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".mp4", "video/mp4"},
    };
    // Only the last extension counts, in lower case: "A.PNG" is image/png, while "a.tar.gz" looks
    // up ".gz" and falls through to the default.
    auto ext = file.extension().string();
    for (auto& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [e, type] : types) {
        if (e == ext) {
            return type;
        }
    }
    return "application/octet-stream";
}

bool etag_matches(std::string_view if_none_match, std::string_view etag) {
    auto list = trim(if_none_match);
    if (list == "*") {
        return true;
    }
    while (!list.empty()) {
        auto comma = list.find(',');
        // Without a comma, find gives npos and substr takes the whole rest, so the last tag needs
        // no special case.
        auto tag = trim(list.substr(0, comma));
        if (!tag.empty() && strip_weak(tag) == strip_weak(etag)) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return false;
}

StaticFolder::StaticFolder(std::string prefix, fs::path root)
    : prefix_(std::move(prefix)), root_(std::move(root)) {}

void StaticFolder::mount(Router& router) const {
    // The handler keeps a pointer to this object, which must therefore stay in place for as long
    // as the router can call it.
    router.get_below(prefix_, [this](const HttpRequest& req, const std::string& relative,
                                     HttpResponse& res) { serve(req, relative, res); });
}

void StaticFolder::serve(const HttpRequest& req, const std::string& relative,
                         HttpResponse& res) const {
    auto file = resolve_inside(root_, relative);
    if (!file) {
        res.status = 404;
        res.set_content("not found", "text/plain; charset=utf-8");
        return;
    }
    std::error_code ec;
    auto etag = make_etag(*file, ec);
    if (ec) {
        res.status = 404;
        res.set_content("not found", "text/plain; charset=utf-8");
        return;
    }
    // Set before the comparison so that the 304 reply carries them too. "no-cache" lets a client
    // store the file but makes it ask again before each use.
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "no-cache");
    if (req.has_header("If-None-Match") && etag_matches(req.header("If-None-Match"), etag)) {
        res.status = 304;
        return;
    }
    res.content_type = mime_type(*file);
    res.file = *file;
}

}  // namespace pelumo::server
