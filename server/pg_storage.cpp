/*
 * Each operation borrows a PgConnection from the pool through with_connection, which passes it to
 * a lambda, returns it afterwards and repeats the lambda once after ConnectionLost. Inside, values
 * travel as Params to run(), which prepares the SQL on first use, and come back as a Result read
 * by text() and number(). check() sorts failures into ConnectionLost, which may be retried, and
 * plain DbError, which goes to the caller. Work of several statements is wrapped in a
 * PgTransaction, while single upserts rely on their own atomicity. The schema is migrated before
 * the pool is filled.
 */
#include "server/pg_storage.h"

#include <libpq-fe.h>

#include <array>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace pelumo::server {

namespace {

// Each entry brings the schema from its position to the next version, as the SQLite schema
// does version for version.
constexpr std::array kMigrations = {
    R"sql(
    CREATE TABLE users (
        uid        BIGSERIAL PRIMARY KEY,
        phone      TEXT NOT NULL UNIQUE,
        created_ms BIGINT NOT NULL
    );
    CREATE TABLE codes (
        phone       TEXT PRIMARY KEY,
        code_hash   TEXT NOT NULL,
        sent_ms     BIGINT NOT NULL,
        wrong_tries INTEGER NOT NULL DEFAULT 0,
        used        INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE tokens (
        hash       TEXT PRIMARY KEY,
        kind       INTEGER NOT NULL,
        uid        BIGINT NOT NULL REFERENCES users(uid),
        created_ms BIGINT NOT NULL
    );
    CREATE INDEX tokens_by_uid ON tokens(uid);
    CREATE TABLE class_records (
        uid           BIGINT NOT NULL REFERENCES users(uid),
        class_id      INTEGER NOT NULL,
        study_status  INTEGER NOT NULL,
        study_count   INTEGER NOT NULL,
        chapters_json BYTEA NOT NULL,
        updated_ms    BIGINT NOT NULL,
        PRIMARY KEY (uid, class_id)
    );
    )sql",
    R"sql(
    CREATE TABLE rate_limits (
        key             TEXT PRIMARY KEY,
        window_start_ms BIGINT NOT NULL,
        hits            BIGINT NOT NULL
    );
    CREATE TABLE dev_codes (
        phone   TEXT PRIMARY KEY,
        code    TEXT NOT NULL,
        sent_ms BIGINT NOT NULL
    );
    )sql",
};

// Any fixed number, the same in every server process: the advisory lock taken by migrations.
constexpr std::int64_t kMigrationLock = 0x70656c756d6f;

// The connection broke (the database went away); the operation may be tried again.
class ConnectionLost : public DbError {
public:
    using DbError::DbError;
};

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one statement: text, or raw bytes sent in binary form (for BYTEA).
class Params {
public:
    Params& add(std::int64_t value) { return push(std::to_string(value), false); }
    Params& add(std::string_view value) { return push(std::string(value), false); }
    Params& add_bytes(std::string_view value) { return push(std::string(value), true); }

    int size() const { return static_cast<int>(values_.size()); }
    // Rebuilt on each call because growing values_ can move the strings and leave older pointers
    // dangling. The result holds until the next add or the end of this object.
    const char* const* values() {
        pointers_.clear();
        for (const auto& v : values_) {
            pointers_.push_back(v.c_str());
        }
        return pointers_.data();
    }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    // Keeps values, lengths and formats in step: the n-th push becomes $n in the SQL. libpq reads
    // the length only for binary parameters, so those may contain zero bytes, while text ends at
    // its first zero.
    Params& push(std::string value, bool binary) {
        lengths_.push_back(static_cast<int>(value.size()));
        formats_.push_back(binary ? 1 : 0);
        values_.push_back(std::move(value));
        return *this;
    }
    std::vector<std::string> values_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

// An SQL NULL reads as an empty string here.
std::string text(const Result& result, int row, int column) {
    return std::string(PQgetvalue(result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
}

// Meant for NOT NULL or COALESCE columns: a NULL would arrive as empty text, on which stoll throws
// std::invalid_argument rather than DbError.
std::int64_t number(const Result& result, int row, int column) {
    return std::stoll(PQgetvalue(result.get(), row, column));
}

// BYTEA in text output form: "\x" and two hex digits per byte.
std::string unhex_bytea(const std::string& value) {
    // '7' gives 7; setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15.
    // Characters that are not hex digits are not detected.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // A session whose bytea_output is "escape" would send another form and end up here. An empty
    // value is just "\x" and passes, giving an empty string.
    if (value.size() < 2 || value[0] != '\\' || value[1] != 'x') {
        throw DbError("unexpected BYTEA text form");
    }
    std::string out;
    out.reserve((value.size() - 2) / 2);
    // Starts after the two prefix characters: "\x4a6f" gives 4*16+10 = 74 ('J'), then 6*16+15 =
    // 111 ('o').
    for (std::size_t i = 2; i + 1 < value.size(); i += 2) {
        out.push_back(static_cast<char>(digit(value[i]) * 16 + digit(value[i + 1])));
    }
    return out;
}

}  // namespace

// One libpq connection with its prepared statements (named by the order they were first used).
class PgConnection {
public:
    explicit PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it. The
            // destructor does not run when a constructor throws, hence the release by hand.
            std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError("cannot connect to PostgreSQL: " + trimmed(message));
        }
        quiet();
    }
    ~PgConnection() { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Reads the state libpq last noticed and sends nothing, so a connection dropped while idle can
    // still look open until its next statement fails.
    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }

    // Reconnects with the same settings; the server forgot the prepared statements.
    void reset() {
        // Cleared before the attempt, so no old name survives even when reconnecting fails. The
        // object then stays broken but usable for another reset().
        prepared_.clear();
        PQreset(conn_);
        if (!ok()) {
            throw DbError("cannot reconnect to PostgreSQL: " + trimmed(PQerrorMessage(conn_)));
        }
        quiet();
    }

    // Runs `sql` as a statement prepared on this connection.
    Result run(const std::string& sql, Params params = {}) {
        // The SQL text itself is the key, so the same text is prepared once per connection and
        // later calls only execute it.
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            // The name is entered in the map only after the server accepted the statement; after a
            // failed prepare the same number is used again.
            std::string name = "s" + std::to_string(prepared_.size() + 1);
            // No parameter types are passed; the server takes them from the casts in the SQL, such
            // as $1::bigint.
            check(Result(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr)), "prepare");
            it = prepared_.emplace(sql, std::move(name)).first;
        }
        // The final 0 asks for all columns in text form, which number() and unhex_bytea() depend
        // on.
        return check(Result(PQexecPrepared(conn_, it->second.c_str(), params.size(),
                                           params.values(), params.lengths(), params.formats(), 0)),
                     "statement");
    }

    // Fixed SQL without parameters: transaction control and the schema.
    Result exec(const char* sql) { return check(Result(PQexec(conn_, sql)), sql); }

    // Leaves no doubt about a transaction's fate: a connection lost here may or may not have
    // committed, so it is never tried again.
    void commit() {
        try {
            exec("COMMIT");
        } catch (const ConnectionLost& e) {
            // A plain DbError is not caught by the ConnectionLost handler in with_connection,
            // which is what prevents the second try.
            throw DbError(std::string("connection lost at commit: ") + e.what());
        }
    }

private:
    static std::string trimmed(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        return message;
    }

    void quiet() {
        // Notices (for example "relation already exists, skipping") are not errors.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }

    Result check(Result result, const char* what) {
        // libpq returns a null result when it could not build one, for example when out of memory
        // or unable to send; the error text is then on the connection.
        auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            return result;
        }
        std::string message =
            trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
        // The connection's state decides the type: a constraint or syntax error leaves it open and
        // would only fail again, so it is not offered for a retry.
        if (!ok()) {
            throw ConnectionLost(std::string(what) + ": " + message);
        }
        throw DbError(std::string(what) + ": " + message);
    }

    PGconn* conn_;
    // SQL text to statement name, valid for the current server session only.
    std::unordered_map<std::string, std::string> prepared_;
};

namespace {

// BEGIN … COMMIT; rolls back when left without commit().
class PgTransaction {
public:
    // If BEGIN throws, the destructor does not run, so no ROLLBACK is sent for a transaction that
    // never started.
    explicit PgTransaction(PgConnection& c) : c_(c) { c_.exec("BEGIN"); }
    ~PgTransaction() {
        if (!done_ && c_.ok()) {
            // An exception leaving a destructor would end the process, and this one often runs
            // while another exception is already unwinding.
            try {
                c_.exec("ROLLBACK");
            } catch (const DbError&) {
                // The connection is gone; so is the transaction.
            }
        }
    }
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit() {
        // Set before the attempt, so that a failed COMMIT is not followed by a ROLLBACK from the
        // destructor.
        done_ = true;
        c_.commit();
    }

private:
    PgConnection& c_;
    bool done_ = false;
};

// All pending migrations and their version rows share one transaction, so a failure leaves the
// database at the version it had.
int migrate(PgConnection& c) {
    PgTransaction tx(c);
    // Held until the transaction ends, so a second process waits here. It has to come before the
    // version is read: the waiting process then sees what the first one committed and skips it.
    c.run("SELECT pg_advisory_xact_lock($1::bigint)", Params().add(kMigrationLock));
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto read = c.run("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    int version = static_cast<int>(number(read, 0, 0));
    // Refuses to run on tables changed by a newer server, whose layout the statements here may not
    // fit.
    if (version > static_cast<int>(kMigrations.size())) {
        throw DbError("database schema version " + std::to_string(version) +
                      " is newer than this server knows");
    }
    // A version is the number of entries applied. An empty database reads 0, runs entries 0 and 1
    // and records 1 and 2; one at version 1 runs only entry 1.
    for (int v = version; v < static_cast<int>(kMigrations.size()); ++v) {
        // An entry holds several statements, which PQexec accepts in one call and a prepared
        // statement does not.
        c.exec(kMigrations[static_cast<std::size_t>(v)]);
        c.run("INSERT INTO schema_version (version) VALUES ($1::integer)",
              Params().add(std::int64_t{v + 1}));
    }
    tx.commit();
    return static_cast<int>(kMigrations.size());
}

}  // namespace

PgStorage::PgStorage(const std::string& url, std::size_t connections) {
    if (connections == 0) {
        // With an empty pool take() would wait forever.
        connections = 1;
    }
    for (std::size_t i = 0; i < connections; ++i) {
        auto connection = std::make_unique<PgConnection>(url);
        // The first connection migrates before the others are opened; an exception here or in a
        // later connect leaves no storage object behind.
        if (i == 0) {
            schema_version_ = migrate(*connection);
        }
        idle_.push_back(std::move(connection));
    }
}

// Defined here because destroying the unique_ptrs needs the full PgConnection type, which the
// header only declares.
PgStorage::~PgStorage() = default;

// Blocks without a time limit until a connection is idle. Work running on one connection must not
// ask the pool for a second, or threads could wait for each other.
std::unique_ptr<PgConnection> PgStorage::take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty(); });
    // The connection returned last goes out first, so under light load the same few, with their
    // statements already prepared, are reused.
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
}

void PgStorage::give_back(std::unique_ptr<PgConnection> connection) {
    {
        // The lock ends before the notification, so the woken thread need not wait for it. One
        // connection came back, so one waiter is enough.
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    available_.notify_one();
}

template <class Work>
auto PgStorage::with_connection(Work&& work) {
    // Gives the connection back on every way out, exceptions included. A broken one goes back too,
    // so the pool keeps its size and the next user reopens it.
    struct Lease {
        PgStorage& owner;
        std::unique_ptr<PgConnection> connection;
        ~Lease() { owner.give_back(std::move(connection)); }
    } lease{*this, take()};
    PgConnection& c = *lease.connection;
    if (!c.ok()) {
        c.reset();
    }
    try {
        return work(c);
    } catch (const ConnectionLost&) {
        // Unwinding has already destroyed any PgTransaction of the first try, so the work starts
        // over from its first statement. It must therefore keep no half-made state outside the
        // lambda. A second loss goes to the caller.
        c.reset();
        return work(c);
    }
}

bool PgStorage::replace_code(std::string_view phone, std::string_view code_hash, std::int64_t now,
                             std::int64_t resend_ms) {
    return with_connection([&](PgConnection& c) {
        // The WHERE guards only the update, and RETURNING gives a row only if something was
        // written. With a code sent at 100000 and resend_ms 60000, a request at 159999 compares
        // 100000 <= 99999 and changes nothing; at 160000 it replaces the code and clears its tries
        // and used mark. Of two simultaneous requests, the second is tested against the row the
        // first one wrote.
        auto result = c.run(
            "INSERT INTO codes (phone, code_hash, sent_ms, wrong_tries, used) "
            "VALUES ($1::text, $2::text, $3::bigint, 0, 0) "
            "ON CONFLICT (phone) DO UPDATE SET code_hash = excluded.code_hash, "
            "sent_ms = excluded.sent_ms, wrong_tries = 0, used = 0 "
            "WHERE codes.sent_ms <= excluded.sent_ms - $4::bigint RETURNING 1",
            Params().add(phone).add(code_hash).add(now).add(resend_ms));
        return PQntuples(result.get()) == 1;
    });
}

std::optional<User> PgStorage::use_code(
    std::string_view phone, std::int64_t now,
    const std::function<CodeVerdict(const std::optional<StoredCode>&)>& judge,
    std::string_view gate_token_hash, std::string_view logic_token_hash) {
    // The judge runs while the transaction is open and may be called again if the connection is
    // lost, so it should be quick and bear repeating.
    return with_connection([&](PgConnection& c) -> std::optional<User> {
        PgTransaction tx(c);
        std::optional<StoredCode> stored;
        {
            // FOR UPDATE makes a second attempt on the same number wait here until this one ends;
            // it then reads the new wrong_tries and used. Without it, parallel guesses could all
            // be judged on the same old count.
            auto row = c.run(
                "SELECT code_hash, sent_ms, wrong_tries, used FROM codes "
                "WHERE phone = $1::text FOR UPDATE",
                Params().add(phone));
            if (PQntuples(row.get()) == 1) {
                stored = StoredCode{text(row, 0, 0), number(row, 0, 1), number(row, 0, 2),
                                    number(row, 0, 3) != 0};
            }
        }
        // An unknown number reaches the judge as an empty optional, and the judge decides on that
        // too.
        switch (judge(stored)) {
            case CodeVerdict::Refuse:
                // Leaving without commit() rolls back, which here only releases the row lock.
                return std::nullopt;
            case CodeVerdict::WrongTry:
                c.run("UPDATE codes SET wrong_tries = wrong_tries + 1 WHERE phone = $1::text",
                      Params().add(phone));
                // Committed although the sign-in fails; a rollback would undo the counted try.
                tx.commit();
                return std::nullopt;
            case CodeVerdict::Accept:
                break;
        }
        // The used mark, the new user and both tokens are committed together: a failure before
        // that leaves the code unused and no stray token.
        c.run("UPDATE codes SET used = 1 WHERE phone = $1::text", Params().add(phone));
        // The number's code row is locked, so no other sign-in of this number runs meanwhile.
        auto found = c.run("SELECT uid FROM users WHERE phone = $1::text", Params().add(phone));
        User user{0, std::string(phone)};
        if (PQntuples(found.get()) == 1) {
            user.uid = number(found, 0, 0);
        } else {
            auto created = c.run(
                "INSERT INTO users (phone, created_ms) VALUES ($1::text, $2::bigint) "
                "RETURNING uid",
                Params().add(phone).add(now));
            user.uid = number(created, 0, 0);
        }
        // Kind 1 is the gate token and kind 2 the logic token. user_for_token compares the kind as
        // well, so one cannot stand in for the other.
        for (auto [hash, kind] : {std::pair{gate_token_hash, std::int64_t{1}},
                                  std::pair{logic_token_hash, std::int64_t{2}}}) {
            c.run(
                "INSERT INTO tokens (hash, kind, uid, created_ms) "
                "VALUES ($1::text, $2::integer, $3::bigint, $4::bigint)",
                Params().add(hash).add(kind).add(user.uid).add(now));
        }
        tx.commit();
        return user;
    });
}

std::optional<User> PgStorage::user_for_token(std::string_view token_hash, int kind) {
    return with_connection([&](PgConnection& c) -> std::optional<User> {
        auto row = c.run(
            "SELECT users.uid, users.phone FROM tokens JOIN users ON users.uid = tokens.uid "
            "WHERE tokens.hash = $1::text AND tokens.kind = $2::integer",
            Params().add(token_hash).add(std::int64_t{kind}));
        // The hash is the primary key, so there is one row or none; a known hash of the other kind
        // also counts as none.
        if (PQntuples(row.get()) != 1) {
            return std::nullopt;
        }
        return User{number(row, 0, 0), text(row, 0, 1)};
    });
}

std::vector<StoredRecord> PgStorage::records(std::int64_t uid) {
    return with_connection([&](PgConnection& c) {
        // There is no ORDER BY, so the order of the records is not defined. A user without records
        // gets an empty vector.
        auto rows = c.run(
            "SELECT class_id, study_status, study_count, chapters_json FROM class_records "
            "WHERE uid = $1::bigint",
            Params().add(uid));
        std::vector<StoredRecord> out;
        int count = PQntuples(rows.get());
        out.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            out.push_back({static_cast<int>(number(rows, i, 0)),
                           static_cast<int>(number(rows, i, 1)),
                           static_cast<int>(number(rows, i, 2)), unhex_bytea(text(rows, i, 3))});
        }
        return out;
    });
}

void PgStorage::put_record(std::int64_t uid, const StoredRecord& record, std::int64_t now) {
    with_connection([&](PgConnection& c) {
        // The last write wins: an existing row is overwritten whole, without comparing updated_ms.
        // The chapters go as raw bytes, so they need no escaping on the way in, while records()
        // has to decode them from hex.
        c.run(
            "INSERT INTO class_records (uid, class_id, study_status, study_count, "
            "chapters_json, updated_ms) VALUES ($1::bigint, $2::integer, $3::integer, "
            "$4::integer, $5::bytea, $6::bigint) ON CONFLICT (uid, class_id) DO UPDATE SET "
            "study_status = excluded.study_status, study_count = excluded.study_count, "
            "chapters_json = excluded.chapters_json, updated_ms = excluded.updated_ms",
            Params()
                .add(uid)
                .add(std::int64_t{record.class_id})
                .add(std::int64_t{record.study_status})
                .add(std::int64_t{record.study_count})
                .add_bytes(record.chapters_json)
                .add(now));
    });
}

std::int64_t PgStorage::count_hit(std::string_view key, std::int64_t now, std::int64_t window_ms) {
    return with_connection([&](PgConnection& c) {
        // Both CASEs read the old row, so count and start change together. With a window of 60000
        // begun at 1000, a hit at 60999 adds one; a hit at 61000 finds 1000 <= 1000, starts again
        // at 1 and moves the start to 61000. The function only counts and refuses nothing.
        auto row = c.run(
            "INSERT INTO rate_limits AS r (key, window_start_ms, hits) "
            "VALUES ($1::text, $2::bigint, 1) ON CONFLICT (key) DO UPDATE SET "
            "hits = CASE WHEN r.window_start_ms <= $2::bigint - $3::bigint THEN 1 "
            "ELSE r.hits + 1 END, "
            "window_start_ms = CASE WHEN r.window_start_ms <= $2::bigint - $3::bigint "
            "THEN $2::bigint ELSE r.window_start_ms END "
            "RETURNING hits",
            Params().add(key).add(now).add(window_ms));
        return number(row, 0, 0);
    });
}

std::int64_t PgStorage::forget_counters(std::int64_t started_by) {
    return with_connection([&](PgConnection& c) -> std::int64_t {
        auto done = c.run("DELETE FROM rate_limits WHERE window_start_ms <= $1::bigint",
                          Params().add(started_by));
        // PQcmdTuples gives the number of deleted rows as text, such as "3".
        return std::atoll(PQcmdTuples(done.get()));
    });
}

void PgStorage::put_dev_code(std::string_view phone, std::string_view code, std::int64_t now) {
    with_connection([&](PgConnection& c) {
        // One row per number: a newer code replaces the older one.
        c.run(
            "INSERT INTO dev_codes (phone, code, sent_ms) VALUES ($1::text, $2::text, "
            "$3::bigint) ON CONFLICT (phone) DO UPDATE SET code = excluded.code, "
            "sent_ms = excluded.sent_ms",
            Params().add(phone).add(code).add(now));
    });
}

std::optional<std::string> PgStorage::dev_code(std::string_view phone) {
    return with_connection([&](PgConnection& c) -> std::optional<std::string> {
        auto row = c.run("SELECT code FROM dev_codes WHERE phone = $1::text", Params().add(phone));
        if (PQntuples(row.get()) != 1) {
            return std::nullopt;
        }
        return text(row, 0, 0);
    });
}

bool PgStorage::ping() {
    try {
        // Waits for a free connection like any other operation, and since it may reconnect first,
        // it can succeed right after a database restart.
        return with_connection([](PgConnection& c) {
            auto row = c.run("SELECT 1");
            return PQntuples(row.get()) == 1;
        });
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace pelumo::server
