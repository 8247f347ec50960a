// The routes of the account gateway and the logic server, with the field names and envelopes
// the app speaks. Business refusals (a wrong code, a foreign token, a missing field) are
// answered with HTTP 200 and a failure envelope, so the app reports them through its callbacks;
// only transport-level faults (unknown route, oversized body) use an HTTP error status. Form
// fields are read from a form post's body only, never from the query string.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/accounts.h"
#include "server/class_table.h"
#include "server/code_sender.h"
#include "server/form.h"
#include "server/http_message.h"
#include "server/options.h"
#include "server/records.h"
#include "server/reply_cache.h"
#include "server/router.h"

namespace pelumo::server {

class Api {
public:
    Api(const ServerOptions& options, Storage& storage, const ClassTable& table, Clock clock);
    void mount(Router& router);

    // The failure envelope for an HTTP error status on `path` (gateway or logic server form).
    std::string error_body(const std::string& path, int status) const;

private:
    void send_code(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void user_info(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void gate_login(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void token_login(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void user_records(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void update_record(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void onekey_login(const HttpRequest& req, const FormFields& form, HttpResponse& res);
    void last_code(const HttpRequest& req, const FormFields& form, HttpResponse& res);

    // Clears the rate-limit counters of windows that are over, at most every few minutes.
    void forget_old_counters(std::int64_t now);

    void gate(HttpResponse& res, int result, const std::string& description) const;
    void logic(HttpResponse& res, int status, const std::string& message,
               const std::string& data = "") const;

    const ServerOptions& options_;
    Clock clock_;
    Accounts accounts_;
    Records records_;
    ReplyCache replies_;
    Storage& storage_;
    std::unique_ptr<DevCodeBook> dev_codes_;
    std::atomic<std::int64_t> counters_forgotten_ms_{0};
};

}  // namespace pelumo::server
