// Delivery of verification codes. The reference server has no text-message service; with
// development codes turned on, each code is written to the log and kept for
// "GET /dev/last-code?phone=...", so a developer or a test can read it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pelumo::server {

class DevCodeBook {
public:
    // Logs the code and keeps it as the phone number's latest.
    void deliver(const std::string& phone, const std::string& code);
    std::optional<std::string> last(const std::string& phone) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> last_;
};

}  // namespace pelumo::server
