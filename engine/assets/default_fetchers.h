// The fetchers an asset system uses unless it is given others: HTTP(S) and local file URLs
// through an HTTP client of its own that trusts `ca_file` (empty: the system's store).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/content_fetcher.h"
#include "engine/core/main_queue.h"

namespace pelumo {

std::vector<std::shared_ptr<ContentFetcher>> default_content_fetchers(MainThreadQueue& queue,
                                                                      const std::string& ca_file);

}  // namespace pelumo
