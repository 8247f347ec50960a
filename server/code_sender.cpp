#include "server/code_sender.h"

#include "engine/core/log.h"

namespace pelumo::server {

void DevCodeBook::deliver(const std::string& phone, const std::string& code) {
    Log::info("development code for " + phone + ": " + code);
    std::lock_guard lock(mutex_);
    last_[phone] = code;
}

std::optional<std::string> DevCodeBook::last(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    auto it = last_.find(phone);
    if (it == last_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace pelumo::server
