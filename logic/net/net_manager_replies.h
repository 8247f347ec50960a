// The reply decoding of `NetManager` (templates, included by net_manager.h).
#pragma once

#include <optional>

#include "engine/core/log.h"

namespace Hotfix::Manager {

// Parsing and field decoding share one try, so malformed JSON and a field of the wrong kind both
// end as a masked log line and an empty result.
template <class T>
std::optional<T> NetManager::GetResponse(const pelumo::HttpResponse& reply) {
    if (!Arrived(reply))
        return std::nullopt;
    try {
        return nlohmann::json::parse(reply.body).get<T>();
    } catch (const std::exception& e) {
        pelumo::Log::error(Masked(e.what()));
        return std::nullopt;
    }
}

template <class T>
std::optional<T> NetManager::GetGateResponse(const pelumo::HttpResponse& reply) {
    if (!Arrived(reply))
        return std::nullopt;
    try {
        T response = nlohmann::json::parse(reply.body).get<T>();
        // T needs a result member. -1 is only logged: the response is still returned, and callers
        // comparing it with GateRESPONSE_OK report false.
        if (response.result == -1)
            pelumo::Log::error("网络接口返回异常，处理！！");
        return response;
    } catch (const std::exception& e) {
        pelumo::Log::error("GetResponse Exception" + Masked(e.what()));
        return std::nullopt;
    }
}

}  // namespace Hotfix::Manager
