// Test helpers for the reference server: a temporary folder with a small content pack, a fresh
// database of the backend under test, the server running in this process on a free loopback port
// with a clock the test moves, and a client that signs a user in through the development codes.
//
// The backend: SQLite by default; with PELUMO_TEST_PG set to the socket folder of a running
// PostgreSQL cluster (scripts/pg-cluster.sh, started by ctest for the "pg." copies of the
// server's tests) every database is a new PostgreSQL database on that cluster instead.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/database.h"
#include "server/reference_server.h"

namespace pelumo::server::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One fresh, empty database of the backend under test, dropped again at the end.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static bool postgres_under_test();
    bool postgres() const { return !pg_name_.empty(); }
    // What --db takes: the SQLite file's path or the PostgreSQL connection string.
    const std::string& url() const { return url_; }
    // Runs fixed SQL text (written for both backends) and returns each row's first column.
    std::vector<std::string> query(const std::string& sql) const;

private:
    TempDir dir_;
    std::string pg_name_;
    std::string url_;
};

void write_file(const std::filesystem::path& file, const std::string& text);

// A class table with one row per id (type 1, index in order), written as ClassTable.json.
void write_class_table(const std::filesystem::path& content_dir, const std::vector<int>& ids);

class FakeClock {
public:
    Clock clock() const {
        auto now = now_;
        return [now] { return now->load(); };
    }
    void advance_ms(std::int64_t ms) { *now_ += ms; }

private:
    std::shared_ptr<std::atomic<std::int64_t>> now_ =
        std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000);
};

// Folders: <tmp>/content (class table with classes 1, 2, 3), <tmp>/web, and a fresh database.
struct Fixture {
    Fixture();
    ServerOptions options() const;
    TempDir dir;
    std::filesystem::path content;
    std::filesystem::path web;
    TestDatabase db;
};

// The server on 127.0.0.1 with a free port, serving on a thread of this process.
class LiveServer {
public:
    explicit LiveServer(ServerOptions options, Clock clock);
    ~LiveServer();
    int port() const { return port_; }
    httplib::Client client() const;
    // Waits until the request log has written every request answered so far.
    void flush_log() { server_->flush_log(); }

private:
    std::unique_ptr<ReferenceServer> server_;
    std::thread thread_;
    int port_ = 0;
};

struct Session {
    std::int64_t uid = 0;
    std::string phone;
    std::string gate_token;
    std::string logic_token;
};

// The parsed reply envelope (status and body checked by the caller).
nlohmann::json body_json(const httplib::Result& result);

// Requests a code, reads it from /dev/last-code and signs in; fails the test on any step.
Session sign_in(httplib::Client& client, const std::string& phone);

// The record list of `session` (the `data` of the reply, parsed).
nlohmann::json records_of(httplib::Client& client, const Session& session);

// Posts a class record with the session's logic token as bearer token.
httplib::Result post_record(httplib::Client& client, const std::string& token,
                            const nlohmann::ordered_json& record);

// Sends `request` in one write on a fresh loopback connection from `source` (any 127.x.y.z)
// and reads until the server closes.
std::string raw_exchange(int port, const std::string& request, const char* source = "127.0.0.1");

// A form post of `body` to `path` that asks for the connection to close after the answer.
std::string form_request(const std::string& path, const std::string& body,
                         const std::string& extra_headers = "");

}  // namespace pelumo::server::testing
