#include "engine/assets/default_fetchers.h"

#include "engine/assets/file_url_fetcher.h"
#ifdef PELUMO_HAVE_HTTP_CLIENT
#include "engine/assets/http_content_fetcher.h"
#endif

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue) {
    std::vector<std::shared_ptr<ContentFetcher>> out;
#ifdef PELUMO_HAVE_HTTP_CLIENT
    out.push_back(std::make_shared<HttpContentFetcher>(std::make_shared<HttpClient>(queue)));
#endif
    out.push_back(std::make_shared<FileUrlFetcher>(queue));
    return out;
}

}  // namespace pelumo
