/*
 * Codes go straight into the shared storage, stamped by the injected clock, and lookups read them
 * back from there, with no copy held in memory.
 */
#include "server/code_sender.h"

#include "engine/core/log.h"

namespace pelumo::server {

void DevCodeBook::deliver(const std::string& phone, const std::string& code) {
    Log::info("development code for " + phone + ": " + code);
    storage_.put_dev_code(phone, code, clock_());
}

std::optional<std::string> DevCodeBook::last(const std::string& phone) const {
    return storage_.dev_code(phone);
}

}  // namespace pelumo::server
