/*
 * Builds a list of one fetcher around a client created on each call, so two callers share no
 * client; certificate file and limits are set before the client is built.
 */
#include "engine/assets/default_fetchers.h"

#include "engine/assets/http_content_fetcher.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue,
                                                                      const std::string& ca_file,
                                                                      const HttpLimits& limits) {
    HttpClientConfig config;
    config.ca_file = ca_file;
    config.limits = limits;
    return {std::make_shared<HttpContentFetcher>(std::make_shared<HttpClient>(queue, config))};
}

}  // namespace pelumo
