// The storage on a SQLite file: a pool of WAL connections (server/database.h). A decision on a
// stored code runs under BEGIN IMMEDIATE, which holds the file's single writer lock, so it is
// atomic for every process on the file.
#pragma once

#include "server/database.h"
#include "server/storage.h"

namespace pelumo::server {

class SqliteStorage : public Storage {
public:
    SqliteStorage(const std::string& path, std::size_t connections) : pool_(path, connections) {}

    int schema_version() const override { return pool_.schema_version(); }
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
    ConnectionPool pool_;
};

}  // namespace pelumo::server
