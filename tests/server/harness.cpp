/*
 * Gives the server's tests their surroundings: throwaway folders and databases, a small content
 * pack, a server on a background thread and the HTTP helpers that talk to it. A Fixture builds the
 * folders and the database, its options() turns them into ServerOptions, and a LiveServer started
 * with those hands out clients for sign_in, whose Session then feeds records_of and post_record.
 * Declare the Fixture before the LiveServer, so that the server has stopped before its folder and
 * database go. The folder and database constructors throw on trouble, while the helpers that read
 * replies mostly record a gtest failure and carry on.
 */
#include "harness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace pelumo::server::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "pelumo-server-XXXXXX").string();
    // mkdtemp overwrites the X's in place and creates the folder in the same step, so the pattern
    // has to be a writable string and two test processes cannot end up with the same folder.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal through ec instead of throwing, which in a
    // destructor would end the process. A folder that cannot be removed is left behind silently.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {

const char* pg_socket_dir() {
    const char* dir = std::getenv("PELUMO_TEST_PG");
    // An empty variable counts as unset. The pointer belongs to the environment and is not to be
    // freed.
    return dir && *dir ? dir : nullptr;
}

// Needs pg_socket_dir() to be non-null, since a null pointer must not be appended to a string. The
// host before the slash stays empty and the socket folder travels in the host parameter. Nothing
// is escaped, so name must consist of plain characters.
std::string pg_url(const std::string& name) {
    return "postgresql://postgres@/" + name + "?host=" + pg_socket_dir();
}

struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};

// Opens a connection of its own for each call, so no session state carries over and a caller sees
// what others have committed. A statement without rows, such as CREATE DATABASE, gives an empty
// vector.
std::vector<std::string> pg_query(const std::string& url, const std::string& sql) {
    std::unique_ptr<PGconn, PgConnDeleter> conn(PQconnectdb(url.c_str()));
    // libpq returns a connection object even when connecting fails; it holds the message and still
    // needs PQfinish, which the unique_ptr takes care of. A failed connection throws
    // std::runtime_error, a failed statement DbError.
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw std::runtime_error("test database: " + std::string(PQerrorMessage(conn.get())));
    }
    // Replaces libpq's default, which prints notices to stderr, for example the one for DROP
    // DATABASE IF EXISTS on a missing database.
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, PgResultDeleter> result(PQexec(conn.get(), sql.c_str()));
    auto status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        throw DbError(sql + ": " + PQresultErrorMessage(result.get()));
    }
    std::vector<std::string> rows;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        // The text is owned by the result and must be copied before PQclear runs. An SQL NULL
        // arrives as an empty string.
        rows.emplace_back(PQgetvalue(result.get(), i, 0));
    }
    return rows;
}

}  // namespace

bool TestDatabase::postgres_under_test() {
    return pg_socket_dir() != nullptr;
}

TestDatabase::TestDatabase() {
    // For SQLite only the path is chosen here. pg_name_ stays empty, which is how postgres() and
    // the destructor tell the backends apart.
    if (!postgres_under_test()) {
        url_ = (dir_.path() / "db.sqlite").string();
        return;
    }
    // The process id separates test processes running side by side, the counter separates
    // databases within one process: process 4321 makes pelumo_test_4321_0, then
    // pelumo_test_4321_1. Such names need no quoting in SQL or in the URL.
    static std::atomic<int> counter{0};
    pg_name_ = "pelumo_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    pg_query(pg_url("postgres"), "CREATE DATABASE " + pg_name_);
    url_ = pg_url(pg_name_);
}

TestDatabase::~TestDatabase() {
    if (!pg_name_.empty()) {
        // The exception must not leave the destructor, so a failed drop becomes a test failure
        // instead. FORCE ends sessions still open on the database, which would otherwise block the
        // drop. It runs from the postgres database because PostgreSQL cannot drop the one it is
        // connected to.
        try {
            pg_query(pg_url("postgres"), "DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot drop the test database: " << e.what();
        }
    }
}

std::vector<std::string> TestDatabase::query(const std::string& sql) const {
    if (postgres()) {
        return pg_query(url_, sql);
    }
    Connection connection(url_);
    std::vector<std::string> rows;
    // rfind with position 0 is a starts-with test. It is case-sensitive and allows no leading
    // blanks: "select ..." or a WITH query would go to exec and return no rows.
    if (sql.rfind("SELECT", 0) == 0 || sql.rfind("PRAGMA", 0) == 0) {
        auto stmt = connection.prepare(sql);
        while (stmt.step()) {
            rows.push_back(stmt.column_text(0));
        }
    } else {
        connection.exec(sql.c_str());
    }
    return rows;
}

void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

void write_class_table(const fs::path& content_dir, const std::vector<int>& ids) {
    // ordered_json writes the keys in the order given below, where plain json would sort them.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    int index = 1;
    for (int id : ids) {
        rows.push_back({{"ClassID", id},
                        {"ClassType", 1},
                        {"ClassIndex", index++},
                        {"ClassPicPath", "Hall_" + std::to_string(id)},
                        {"CoverPath", "Cover"},
                        {"TitlePath", ""},
                        {"Title", "三字经"},
                        {"Des", "人之初，性本善"},
                        {"ChResName", std::to_string(id)},
                        {"VoicePath", "a|b"}});
    }
    write_file(content_dir / "ClassTable.json", rows.dump());
}

// content and web are built from dir, which works because dir is declared before them in Fixture;
// members are initialised in declaration order.
Fixture::Fixture() : content(dir.path() / "content"), web(dir.path() / "web") {
    write_class_table(content, {1, 2, 3});
    write_file(web / "index.html", "<p>你好</p>");
}

ServerOptions Fixture::options() const {
    ServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so tests can run in parallel; LiveServer learns the
    // number from bind().
    options.port = 0;
    options.db = db.url();
    options.content = content;
    options.web = web;
    options.dev_codes = true;
    options.threads = 8;
    return options;
}

LiveServer::LiveServer(ServerOptions options, Clock clock)
    : server_(std::make_unique<ReferenceServer>(std::move(options), std::move(clock))) {
    // A client writing to a connection the server has closed must see an error, not end the
    // test process (the server's own executable ignores the signal the same way).
    std::signal(SIGPIPE, SIG_IGN);
    // Binding comes before the thread starts, so port() is already valid when the constructor
    // returns, and a bind that throws leaves no running thread behind.
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
}

LiveServer::~LiveServer() {
    // stop() has to come first, or join() would wait for a run() that nobody ends. server_ is
    // freed only after this body, when the thread no longer uses it.
    server_->stop();
    thread_.join();
}

httplib::Client LiveServer::client() const {
    httplib::Client client("127.0.0.1", port_);
    // The limits, in seconds, turn a hanging server into a failed request instead of a hanging
    // test.
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

nlohmann::json body_json(const httplib::Result& result) {
    if (!result) {
        ADD_FAILURE() << "no reply: " << httplib::to_string(result.error());
        return nullptr;
    }
    // With exceptions switched off, bad text gives a discarded value, which is turned into a
    // failure and a JSON null here.
    auto value = nlohmann::json::parse(result->body, nullptr, false);
    if (value.is_discarded()) {
        ADD_FAILURE() << "reply is not JSON: " << result->body;
        return nullptr;
    }
    return value;
}

Session sign_in(httplib::Client& client, const std::string& phone) {
    Session session;
    auto sent =
        body_json(client.Post("/user/anon/getVerificationCode",
                              httplib::Params{{"phone", phone}, {"deviceTypes", "android"}}));
    // The default -9 makes a missing result fail the comparison instead of throwing.
    EXPECT_EQ(sent.value("result", -9), 1) << sent.dump();
    auto code = client.Get("/dev/last-code?phone=" + phone);
    if (!code || code->status != 200) {
        ADD_FAILURE() << "no development code for " << phone;
        return session;
    }
    auto reply = body_json(client.Post(
        "/api/v1/gatelogin", httplib::Params{{"phone", phone}, {"verificationCode", code->body}}));
    EXPECT_EQ(reply.value("status", -9), 200) << reply.dump();
    // data is a string that itself holds JSON, so it needs a second parse. Text that does not
    // parse gives a discarded value, which is no object and is caught below.
    auto data = nlohmann::json::parse(reply.value("data", ""), nullptr, false);
    if (!data.is_object()) {
        ADD_FAILURE() << "sign-in data is not an object: " << reply.dump();
        return session;
    }
    // The gate token sits under gatersp, the logic token at the top level of data. A missing field
    // makes get throw, since a JSON null converts to neither a string nor a number.
    session.phone = data["gatersp"]["phone"].get<std::string>();
    session.uid = data["gatersp"]["uid"].get<std::int64_t>();
    session.gate_token = data["gatersp"]["token"].get<std::string>();
    session.logic_token = data["token"].get<std::string>();
    return session;
}

nlohmann::json records_of(httplib::Client& client, const Session& session) {
    auto reply = body_json(
        client.Post("/api/v1/getuserrecord", httplib::Params{{"userid", session.phone},
                                                             {"uid", std::to_string(session.uid)},
                                                             {"token", session.gate_token},
                                                             {"typeId", "123"}}));
    EXPECT_EQ(reply.value("status", -9), 200) << reply.dump();
    // Unparseable data comes back as a discarded value without a failure of its own; a missing
    // data gives JSON null.
    return nlohmann::json::parse(reply.value("data", "null"), nullptr, false);
}

httplib::Result post_record(httplib::Client& client, const std::string& token,
                            const nlohmann::ordered_json& record) {
    httplib::Headers headers;
    // An empty token leaves the header out altogether, so a test can post without signing in.
    if (!token.empty()) {
        headers.emplace("Authorization", "Bearer " + token);
    }
    return client.Post("/api/v1/updateclassrecord", headers, record.dump(), "application/json");
}

// Any socket failure also gives an empty string, so an empty result does not tell a refused
// connection from a server that closed without answering.
std::string raw_exchange(int port, const std::string& request, const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "";
    }
    // The port stays 0, so the kernel picks one. Choosing the source address lets one test appear
    // to the server as several callers.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    // Each step runs only if the one before succeeded, and a partial send counts as failure.
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE even when no LiveServer has set the
    // signal to be ignored.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buf[4096];
        // 0 means the server closed and a negative value an error; both end the loop. There is no
        // timeout, so the request should make the server close, as form_request does with its
        // Connection header.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

// extra_headers must consist of whole header lines, each ending in \r\n, because Content-Length
// follows it directly. body has to be form-encoded already, and its length is counted in bytes.
std::string form_request(const std::string& path, const std::string& body,
                         const std::string& extra_headers) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n" +
           extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace pelumo::server::testing
