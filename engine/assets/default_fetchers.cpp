#include "engine/assets/default_fetchers.h"

#include "engine/assets/http_content_fetcher.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue) {
    return {std::make_shared<HttpContentFetcher>(std::make_shared<HttpClient>(queue))};
}

}  // namespace pelumo
