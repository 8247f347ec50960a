/*
 * Adapts the HTTP client to the fetcher interface, turning its progress and response types into
 * the plain ones callers expect. A fetch takes an id, starts the request with a completion bound
 * to that id, and keeps the request for cancelling until that completion erases it. The request
 * map has no lock, so calls and completions have to happen on one thread.
 */
#include "engine/assets/http_content_fetcher.h"

namespace pelumo {
namespace {

HttpRequestOptions with_progress(ContentFetcher::Progress progress) {
    HttpRequestOptions options;
    // An empty callback leaves the option unset, since wrapping it would give the client a
    // function that throws when called.
    if (progress) {
        options.progress = [progress = std::move(progress)](const HttpProgress& p) {
            progress(p.received, p.total);
        };
    }
    return options;
}

FetchResult to_result(const HttpResponse& r, bool keep_body) {
    FetchResult out;
    out.ok = r.ok();
    out.status = r.status;
    // A failure reads as the outcome's name, a colon and the client's detail, and its body is not
    // passed on.
    out.error = r.ok() ? std::string() : std::string(to_string(r.outcome)) + ": " + r.error;
    if (keep_body && r.ok())
        out.body = r.body;
    return out;
}

}  // namespace

HttpContentFetcher::HttpContentFetcher(std::shared_ptr<HttpClient> client)
    : client_(std::move(client)) {}

HttpContentFetcher::~HttpContentFetcher() {
    for (auto& [id, request] : requests_) request.cancel();
}

bool HttpContentFetcher::handles(const std::string& url) const {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
           url.rfind("file://", 0) == 0;
}

HttpDoneFn HttpContentFetcher::finish(Id id, Done done) {
    // The guard expires with the fetcher, so a late completion skips the erase on a dead map but
    // still reports to done.
    std::weak_ptr<int> guard = alive_;
    return [this, guard, id, done = std::move(done)](const HttpResponse& response) {
        if (guard.lock())
            requests_.erase(id);
        if (done)
            done(to_result(response, true));
    };
}

ContentFetcher::Id HttpContentFetcher::remember(Id id, HttpRequest request) {
    // A request may finish before the client returns it. Its completion then had nothing to erase,
    // and storing it now would leave a stale entry.
    if (!request.is_done())
        requests_.emplace(id, std::move(request));
    return id;
}

ContentFetcher::Id HttpContentFetcher::fetch(const std::string& url, Progress progress, Done done) {
    // Taken before the request starts, because the completion must already know its id.
    const Id id = next_id_++;
    return remember(id, client_->get(url, finish(id, std::move(done)), with_progress(progress)));
}

ContentFetcher::Id HttpContentFetcher::fetch_to_file(const std::string& url,
                                                     const std::filesystem::path& dest,
                                                     Progress progress, Done done) {
    const Id id = next_id_++;
    return remember(
        id, client_->get_to_file(url, dest, finish(id, std::move(done)), with_progress(progress)));
}

void HttpContentFetcher::cancel(Id id) {
    // Unknown ids and those already completed are ignored.
    auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    it->second.cancel();
    requests_.erase(it);
}

}  // namespace pelumo
