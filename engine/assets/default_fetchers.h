// The fetchers an asset system uses unless it is given others: HTTP(S) and local file URLs
// through an HTTP client of its own that trusts `ca_file` (empty: the system's store) and holds
// its transfers to `limits`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/content_fetcher.h"
#include "engine/core/main_queue.h"
#include "engine/net/http_types.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(
    MainThreadQueue& queue, const std::string& ca_file, const HttpLimits& limits = {});

}  // namespace pelumo
