// Delivery of verification codes. The reference server has no text-message service; with
// development codes turned on, each code is written to the log and kept in the database for
// "GET /dev/last-code?phone=...", so a developer or a test can read it through any server
// process on the database.
#pragma once

#include <optional>
#include <string>

#include "server/clock.h"
#include "server/storage.h"

namespace pelumo::server {

class DevCodeBook {
public:
    DevCodeBook(Storage& storage, Clock clock) : storage_(storage), clock_(std::move(clock)) {}

    // Logs the code and keeps it as the phone number's latest.
    void deliver(const std::string& phone, const std::string& code);
    std::optional<std::string> last(const std::string& phone) const;

private:
    Storage& storage_;
    Clock clock_;
};

}  // namespace pelumo::server
