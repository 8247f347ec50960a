// Fetches catalogues and bundles through the engine's HTTP client: http, https (peers verified,
// CA file from the client's configuration) and local file URLs.
#pragma once

#include <map>
#include <memory>

#include "engine/assets/content_fetcher.h"
#include "engine/net/http_client.h"

namespace pelumo {

class HttpContentFetcher final : public ContentFetcher {
public:
    explicit HttpContentFetcher(std::shared_ptr<HttpClient> client);
    ~HttpContentFetcher() override;

    bool handles(const std::string& url) const override;
    Id fetch(const std::string& url, Progress progress, Done done) override;
    Id fetch_to_file(const std::string& url, const std::filesystem::path& dest, Progress progress,
                     Done done) override;
    void cancel(Id id) override;

private:
    Id remember(Id id, HttpRequest request);
    HttpDoneFn finish(Id id, Done done);

    std::shared_ptr<HttpClient> client_;
    std::map<Id, HttpRequest> requests_;
    Id next_id_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pelumo
