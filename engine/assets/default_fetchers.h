// The fetchers an asset system uses unless it is given others: local file URLs, and HTTP(S)
// through the engine's HTTP client.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/content_fetcher.h"
#include "engine/core/main_queue.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue);

}  // namespace pelumo
