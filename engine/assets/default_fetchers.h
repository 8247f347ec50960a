// The fetchers an asset system uses unless it is given others: HTTP(S) and local file URLs
// through an HTTP client of its own (default configuration: the system's certificate store). An
// app with a configured CA file passes an HttpContentFetcher over its own client instead.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/content_fetcher.h"
#include "engine/core/main_queue.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue);

}  // namespace pelumo
