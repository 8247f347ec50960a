// What the server keeps, behind one interface: accounts, verification codes with their tries,
// sign-in token hashes, class records, request counters for rate limits and the development code
// book. Everything lives in the database, so several server processes on one database answer
// alike. Two implementations: SQLite (a file path) and PostgreSQL (a "postgresql://" URL).
// Every operation that decides on shared state does so atomically in the database, never in
// this process, so its rule holds across processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo::server {

// A database failure (connection, statement, schema); the request that met it fails with 500.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct User {
    std::int64_t uid = 0;
    std::string phone;
};

// A verification code as stored: its hash, when it was sent, the wrong tries so far, whether it
// has signed in already.
struct StoredCode {
    std::string hash;
    std::int64_t sent_ms = 0;
    std::int64_t wrong_tries = 0;
    bool used = false;
};

// What a sign-in attempt does to the stored code.
enum class CodeVerdict {
    Refuse,    // nothing changes (no code, expired, too many tries)
    WrongTry,  // one more wrong try is counted
    Accept,    // the code is used up and the user signed in
};

struct StoredRecord {
    int class_id = 0;
    int study_status = 0;
    int study_count = 0;
    std::string chapters_json;
};

class Storage {
public:
    virtual ~Storage() = default;

    // The schema version reached when the storage was opened.
    virtual int schema_version() const = 0;

    // Stores a new code for `phone` (replacing the old one, tries reset) unless the stored one
    // was sent less than `resend_ms` before `now`; false when it was too soon.
    virtual bool replace_code(std::string_view phone, std::string_view code_hash, std::int64_t now,
                              std::int64_t resend_ms) = 0;

    // One sign-in attempt with a code. The number's stored code (none when nullopt) is read and
    // held locked while `judge` decides; on Accept the code is marked used, the user is found or
    // created and both token hashes are stored for it, all in one transaction. Returns the user
    // on Accept.
    virtual std::optional<User> use_code(
        std::string_view phone, std::int64_t now,
        const std::function<CodeVerdict(const std::optional<StoredCode>&)>& judge,
        std::string_view gate_token_hash, std::string_view logic_token_hash) = 0;

    // The user a stored token hash of this kind belongs to.
    virtual std::optional<User> user_for_token(std::string_view token_hash, int kind) = 0;

    virtual std::vector<StoredRecord> records(std::int64_t uid) = 0;
    // Stores the record of (uid, class), replacing the earlier one.
    virtual void put_record(std::int64_t uid, const StoredRecord& record, std::int64_t now) = 0;

    // Rate-limit counter: counts one hit on `key` (for example "code-ip:ADDRESS") in fixed
    // windows of `window_ms` and returns the hits in the current window, this one included.
    // Atomic across processes; the caller compares the count with its limit.
    virtual std::int64_t count_hit(std::string_view key, std::int64_t now,
                                   std::int64_t window_ms) = 0;
    // Forgets the counters whose window started at or before `started_by` (no later hit can
    // count in them any more); returns how many went.
    virtual std::int64_t forget_counters(std::int64_t started_by) = 0;

    // The development code book ("--dev-codes" only): the latest code sent to each number, in
    // the clear on purpose, so any server process can answer "/dev/last-code".
    virtual void put_dev_code(std::string_view phone, std::string_view code, std::int64_t now) = 0;
    virtual std::optional<std::string> dev_code(std::string_view phone) = 0;

    // True when the database answers (for health checks).
    virtual bool ping() = 0;
};

// A PostgreSQL connection string: "postgresql://…" or "postgres://…".
bool is_postgres_url(std::string_view db);

// Opens the database named by `db` (a PostgreSQL URL, otherwise a SQLite file path) with
// `connections` connections, bringing its schema up to date; throws DbError.
std::unique_ptr<Storage> open_storage(const std::string& db, std::size_t connections);

}  // namespace pelumo::server
