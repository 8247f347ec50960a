// The server's notion of "now" in milliseconds since the Unix epoch. Code expiry and request
// limits read it through this type, so tests can move time on without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pelumo::server {

using Clock = std::function<std::int64_t()>;

inline Clock system_clock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

}  // namespace pelumo::server
