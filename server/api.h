// The routes of the account gateway and the logic server, with the field names and envelopes
// the app speaks. Business refusals (a wrong code, a foreign token, a missing field) are
// answered with HTTP 200 and a failure envelope, so the app reports them through its callbacks;
// only transport-level faults (unknown route, oversized body) use an HTTP error status.
#pragma once

#include <memory>
#include <string>

#include "server/accounts.h"
#include "server/class_table.h"
#include "server/code_sender.h"
#include "server/http_fwd.h"
#include "server/options.h"
#include "server/records.h"

namespace pelumo::server {

class Api {
public:
    Api(const ServerOptions& options, Storage& storage, const ClassTable& table, Clock clock);
    void mount(httplib::Server& server);

    // The failure envelope for an HTTP error status on `path` (gateway or logic server form).
    std::string error_body(const std::string& path, int status) const;

private:
    void send_code(const httplib::Request& req, httplib::Response& res);
    void user_info(const httplib::Request& req, httplib::Response& res);
    void gate_login(const httplib::Request& req, httplib::Response& res);
    void token_login(const httplib::Request& req, httplib::Response& res);
    void user_records(const httplib::Request& req, httplib::Response& res);
    void update_record(const httplib::Request& req, httplib::Response& res);
    void onekey_login(const httplib::Request& req, httplib::Response& res);
    void last_code(const httplib::Request& req, httplib::Response& res);

    void gate(httplib::Response& res, int result, const std::string& description) const;
    void logic(httplib::Response& res, int status, const std::string& message,
               const std::string& data = "") const;

    const ServerOptions& options_;
    Clock clock_;
    Accounts accounts_;
    Records records_;
    std::unique_ptr<DevCodeBook> dev_codes_;
};

}  // namespace pelumo::server
