/*
 * Wraps the SQLite C API so that failed opens, binds and steps throw DbError and destructors give
 * handles back. A request borrows a connection from the pool, takes statements from that
 * connection's cache, may group them in a transaction, and returns the connection on leaving
 * scope. The pool's mutex guards only the idle list; a borrowed connection has a single holder and
 * is used without locking. Statements and transactions must end before their connection goes back,
 * so declare them after it.
 */
#include "server/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>

namespace pelumo::server {

namespace {

// Reads the message from the handle, where a later SQLite call can overwrite it, so call this
// straight after the failure.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Each entry brings the schema from its position to the next version. Append only: a file
// written by an older server is upgraded step by step.
constexpr std::array kMigrations = {
    R"sql(
    CREATE TABLE users (
        uid        INTEGER PRIMARY KEY AUTOINCREMENT,
        phone      TEXT NOT NULL UNIQUE,
        created_ms INTEGER NOT NULL
    );
    CREATE TABLE codes (
        phone       TEXT PRIMARY KEY,
        code_hash   TEXT NOT NULL,
        sent_ms     INTEGER NOT NULL,
        wrong_tries INTEGER NOT NULL DEFAULT 0,
        used        INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE tokens (
        hash       TEXT PRIMARY KEY,
        kind       INTEGER NOT NULL,
        uid        INTEGER NOT NULL REFERENCES users(uid),
        created_ms INTEGER NOT NULL
    );
    CREATE INDEX tokens_by_uid ON tokens(uid);
    CREATE TABLE class_records (
        uid           INTEGER NOT NULL REFERENCES users(uid),
        class_id      INTEGER NOT NULL,
        study_status  INTEGER NOT NULL,
        study_count   INTEGER NOT NULL,
        chapters_json TEXT NOT NULL,
        updated_ms    INTEGER NOT NULL,
        PRIMARY KEY (uid, class_id)
    ) WITHOUT ROWID;
    )sql",
    R"sql(
    CREATE TABLE rate_limits (
        key             TEXT PRIMARY KEY,
        window_start_ms INTEGER NOT NULL,
        hits            INTEGER NOT NULL
    ) WITHOUT ROWID;
    CREATE TABLE dev_codes (
        phone   TEXT PRIMARY KEY,
        code    TEXT NOT NULL,
        sent_ms INTEGER NOT NULL
    );
    )sql",
};

// Creates a missing database file readable by its owner only: it holds phone numbers. SQLite
// gives its journal and WAL files the same mode as the database file.
void create_owner_only(const std::string& path) {
    if (path.empty() || path.front() == ':' || path.rfind("file:", 0) == 0) {
        return;  // an in-memory database or a URI: nothing to create
    }
    // O_EXCL makes the open fail on an existing file, which keeps its contents and mode. Failures
    // are ignored here because opening the database afterwards reports a path that cannot be used.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace

// The source gives up its pointer, or its destructor would reset the statement while the new owner
// is using it.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (stmt_) {
        // Resetting ends a half-read query and the read lock it holds; it does not drop bound
        // values, which need the separate call.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view has to stay valid only during this
    // call.
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::column_int(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

std::string Statement::column_text(int index) const {
    const auto* text = sqlite3_column_text(stmt_, index);
    // The size is asked for after the text, since fetching the text may convert the value and
    // change its length. Using it keeps embedded zero bytes; SQL NULL becomes an empty string.
    int size = sqlite3_column_bytes(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

bool Statement::column_is_null(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

Connection::Connection(const std::string& path) {
    create_owner_only(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that owns the message, so the text is copied
        // before the handle is closed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + message);
    }
    // Set first, so that the statements below already wait up to 5 seconds for a lock held by
    // another connection. WAL mode stays with the file, while the other two settings apply to this
    // connection alone and are repeated for each one.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : cache_) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db_);
}

// Equal SQL text on one connection yields the same underlying statement, so two live Statement
// objects for the same text would disturb each other's bindings and position. Let the first go out
// of scope before preparing that text again.
Statement Connection::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            fail(db_, "prepare");
        }
        it = cache_.emplace(sql, stmt).first;
    }
    return Statement(db_, it->second);
}

void Connection::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(message);
    }
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(db_);
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    // IMMEDIATE takes the write lock at once, so a transaction that reads and then writes cannot
    // find that another writer slipped in between.
    connection_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            connection_.exec("ROLLBACK");
        } catch (const DbError&) {
            // The transaction is already gone (SQLite rolled it back itself).
        }
    }
}

void Transaction::commit() {
    connection_.exec("COMMIT");
    // Set only after COMMIT succeeds; if that throws, the destructor still attempts the rollback.
    done_ = true;
}

// The version is read under the write lock, so a second process starting at the same time waits
// and then sees the first one's result. All pending steps share one transaction: a failure leaves
// the file at its old version. A file at version 1 enters the loop with v = 1, runs the second
// entry, records 2 and returns 2.
int migrate(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Transaction tx(connection);
    int version = 0;
    {
        auto read = connection.prepare("SELECT MAX(version) FROM schema_version");
        // MAX over an empty table still yields one row, holding NULL, which leaves a new file at
        // version 0.
        if (read.step() && !read.column_is_null(0)) {
            version = static_cast<int>(read.column_int(0));
        }
    }
    if (version > static_cast<int>(kMigrations.size())) {
        throw DbError("database schema version " + std::to_string(version) +
                      " is newer than this server knows");
    }
    for (int v = version; v < static_cast<int>(kMigrations.size()); ++v) {
        connection.exec(kMigrations[static_cast<std::size_t>(v)]);
        connection.prepare("INSERT INTO schema_version (version) VALUES (?)").bind(1, v + 1).run();
    }
    tx.commit();
    return static_cast<int>(kMigrations.size());
}

PooledConnection::PooledConnection(ConnectionPool& pool, std::unique_ptr<Connection> connection)
    : pool_(pool), connection_(std::move(connection)) {}

PooledConnection::~PooledConnection() {
    pool_.release(std::move(connection_));
}

ConnectionPool::ConnectionPool(const std::string& path, std::size_t size) {
    // With no connections at all, acquire() would wait forever.
    if (size == 0) {
        size = 1;
    }
    for (std::size_t i = 0; i < size; ++i) {
        auto connection = std::make_unique<Connection>(path);
        // The first connection finishes the upgrade before the others are opened, so they start on
        // the final schema.
        if (i == 0) {
            schema_version_ = migrate(*connection);
        }
        idle_.push_back(std::move(connection));
    }
}

PooledConnection ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    // Blocks without a time limit until a connection is returned. A thread that already holds one
    // and asks for another can wait forever if the pool is used up.
    available_.wait(lock, [this] { return !idle_.empty(); });
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return PooledConnection(*this, std::move(connection));
}

void ConnectionPool::release(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    // Notifying after the lock is released lets the woken thread take the mutex at once.
    available_.notify_one();
}

}  // namespace pelumo::server
