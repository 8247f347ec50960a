// SQLite access for the server: a connection in WAL mode with a cache of prepared statements,
// a pool of such connections shared by the request threads, and numbered schema migrations
// recorded in the table "schema_version". Every query goes through a prepared statement with
// bound parameters; no SQL text is ever built from outside input.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pelumo::server {

// One prepared statement in use. Parameters are bound by position (1-based); step() runs it and
// tells whether a row is there. The statement is reset and unbound when this object goes away,
// so the cached statement is ready for its next user.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view value);
    Statement& bind_null(int index);

    // True while a row is available; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t column_int(int index) const;
    std::string column_text(int index) const;
    bool column_is_null(int index) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
public:
    explicit Connection(const std::string& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // A cached prepared statement for `sql` (prepared on first use).
    Statement prepare(const std::string& sql);
    // Runs fixed SQL text without parameters (schema set-up and transaction control only).
    void exec(const char* sql);
    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit() (for example by an error).
class Transaction {
public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

class ConnectionPool;

// A connection borrowed from the pool; it goes back when this object is destroyed.
class PooledConnection {
public:
    PooledConnection(ConnectionPool& pool, std::unique_ptr<Connection> connection);
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection();
    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }

private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> connection_;
};

class ConnectionPool {
public:
    // Opens `size` connections to the file at `path` and brings its schema up to date.
    ConnectionPool(const std::string& path, std::size_t size);
    PooledConnection acquire();
    // The schema version the file is at after opening.
    int schema_version() const { return schema_version_; }

private:
    friend class PooledConnection;
    void release(std::unique_ptr<Connection> connection);

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int schema_version_ = 0;
};

// Applies every migration above the file's recorded version, each in its own transaction, and
// returns the version reached.
int migrate(Connection& connection);

}  // namespace pelumo::server
