// How the asset system fetches catalogues and bundles: to memory or to a file, with progress and
// cancellation, completions delivered on the main thread. The engine's backend is the HTTP
// client (http_content_fetcher.h), which also reads local file URLs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pelumo {

struct FetchResult {
    bool ok = false;
    long status = 0;    // HTTP status where there is one
    std::string error;  // what went wrong, when !ok
    std::string body;   // fetches to memory only
};

class ContentFetcher {
public:
    using Id = std::uint64_t;
    // Bytes received so far and the expected total (0 when unknown); main thread.
    using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;
    // Called at most once per fetch, on the main thread; after cancel() it may not come at all.
    using Done = std::function<void(FetchResult)>;

    virtual ~ContentFetcher() = default;
    // True when this fetcher serves `url` (its scheme).
    virtual bool handles(const std::string& url) const = 0;
    virtual Id fetch(const std::string& url, Progress progress, Done done) = 0;
    // Writes the body to `dest` (created or replaced); on failure `dest` may hold a part.
    virtual Id fetch_to_file(const std::string& url, const std::filesystem::path& dest,
                             Progress progress, Done done) = 0;
    virtual void cancel(Id id) = 0;
};

// `relative` resolved against the folder of `base` ("http://h/c/catalog.json" + "b/x" →
// "http://h/c/b/x"); an absolute `relative` URL is returned as it is.
std::string resolve_url(const std::string& base, const std::string& relative);

}  // namespace pelumo
