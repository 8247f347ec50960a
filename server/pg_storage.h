// The storage on PostgreSQL (libpq): a pool of connections, each with its statements prepared
// once. A decision on a stored code runs in a transaction that holds the number's row with
// SELECT … FOR UPDATE, and the code request and the rate-limit counter are single guarded
// upserts, so their rules hold for any number of server processes on one database. Migrations
// run under an advisory lock, so processes that start together apply each exactly once. A
// connection the database dropped (for example on a database restart) is reopened on its next
// use and the operation tried again once, unless the drop came at COMMIT, whose outcome is then
// unknown and reported as an error.
#pragma once

#include <condition_variable>
#include <mutex>

#include "server/storage.h"

namespace pelumo::server {

class PgConnection;

class PgStorage : public Storage {
public:
    PgStorage(const std::string& url, std::size_t connections);
    ~PgStorage() override;

    int schema_version() const override { return schema_version_; }
    bool replace_code(std::string_view phone, std::string_view code_hash, std::int64_t now,
                      std::int64_t resend_ms) override;
    std::optional<User> use_code(
        std::string_view phone, std::int64_t now,
        const std::function<CodeVerdict(const std::optional<StoredCode>&)>& judge,
        std::string_view gate_token_hash, std::string_view logic_token_hash) override;
    std::optional<User> user_for_token(std::string_view token_hash, int kind) override;
    std::vector<StoredRecord> records(std::int64_t uid) override;
    void put_record(std::int64_t uid, const StoredRecord& record, std::int64_t now) override;
    std::int64_t count_hit(std::string_view key, std::int64_t now, std::int64_t window_ms) override;
    std::int64_t forget_counters(std::int64_t started_by) override;
    void put_dev_code(std::string_view phone, std::string_view code, std::int64_t now) override;
    std::optional<std::string> dev_code(std::string_view phone) override;
    bool ping() override;

private:
    // Runs `work` on a pooled connection, reopening a dropped connection and trying once more.
    template <class Work>
    auto with_connection(Work&& work);

    std::unique_ptr<PgConnection> take();
    void give_back(std::unique_ptr<PgConnection> connection);

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int schema_version_ = 0;
};

}  // namespace pelumo::server
