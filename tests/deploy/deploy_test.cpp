// The local deployment (deploy/local.sh): PostgreSQL, two server instances and HAProxy. Any
// instance answers for any other (codes, their limits, sign-ins, records); killing an instance
// under load loses no acknowledged write and every later request is answered; a database restart
// needs no server restart; the app runs through the balancer.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "server/harness.h"
#include "support/run_process.h"
#include "support/scripted_app.h"

namespace pelumo::server::testing {
namespace {

const std::string kSource = PELUMO_SOURCE_DIR;
const std::string kBuild = PELUMO_BINARY_DIR;

// The first classes of the built content's class table.
std::vector<int> class_ids() {
    std::ifstream in(kBuild + "/content/ClassTable.json");
    std::vector<int> ids;
    for (const auto& row : nlohmann::json::parse(in)) {
        ids.push_back(row["ClassID"].get<int>());
    }
    return ids;
}

// True once `pid` has exited with all its threads (gone, or a zombie waiting for its parent):
// only then are its sockets closed. The first thread turns zombie before the others are gone.
bool exited(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) {
        return true;
    }
    bool zombie = false;
    int threads = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0) {
            zombie = line.find('Z') != std::string::npos || line.find('X') != std::string::npos;
        } else if (line.rfind("Threads:", 0) == 0) {
            threads = std::stoi(line.substr(8));
        }
    }
    return zombie && threads <= 1;
}

// One deployment for one test, stopped (and checked to stop cleanly) at the end.
class Deployment : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = folder_.file("deploy");
        std::vector<std::string> args = {kSource + "/deploy/local.sh",
                                         "start",
                                         state_,
                                         "--instances",
                                         "2",
                                         "--port",
                                         "0",
                                         "--build",
                                         kBuild,
                                         "--threads",
                                         "8",
                                         "--dev-codes"};
        args.insert(args.end(), instance_args_.begin(), instance_args_.end());
        auto started = pelumo::testing::run_process(args);
        ASSERT_EQ(started.exit_code, 0) << started.output;
        std::ifstream env(state_ + "/deploy.env");
        for (std::string line; std::getline(env, line);) {
            auto eq = line.find('=');
            std::string value = line.substr(eq + 1);
            if (!value.empty() && value.front() == '\'') {
                value = value.substr(1, value.size() - 2);
            }
            env_[line.substr(0, eq)] = value;
        }
        std::istringstream ports(env_["INSTANCE_PORTS"]);
        std::istringstream pids(env_["INSTANCE_PIDS"]);
        for (int port = 0, pid = 0; ports >> port && pids >> pid;) {
            ports_.push_back(port);
            pids_.push_back(pid);
        }
        ASSERT_EQ(ports_.size(), 2u) << started.output;
        auto url = env_["BALANCER_URL"];
        balancer_port_ = std::stoi(url.substr(url.rfind(':') + 1));
    }

    void TearDown() override {
        if (state_.empty()) {
            return;
        }
        auto stopped = pelumo::testing::run_process({kSource + "/deploy/local.sh", "stop", state_});
        EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
    }

    static httplib::Client client(int port) {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5);
        c.set_read_timeout(30);
        return c;
    }
    httplib::Client balancer() const { return client(balancer_port_); }

    static httplib::Result request_code(httplib::Client& c, const std::string& phone) {
        return c.Post("/user/anon/getVerificationCode", httplib::Params{{"phone", phone}});
    }

    // Both instances' logs so far.
    std::string instance_logs() const {
        std::string logs;
        for (int i = 1; i <= 2; ++i) {
            std::ifstream log(state_ + "/instance-" + std::to_string(i) + ".log");
            logs.append(std::istreambuf_iterator<char>(log), {});
        }
        return logs;
    }

    void kill_one_instance_under_load();

    // Options of deploy/local.sh (and after "--" of every instance), set by a fixture before
    // SetUp.
    std::vector<std::string> instance_args_;
    const std::vector<int> classes_ = class_ids();
    pelumo::testing::TempDir folder_;
    std::string state_;
    std::map<std::string, std::string> env_;
    std::vector<int> ports_;
    std::vector<int> pids_;
    int balancer_port_ = 0;
};

TEST_F(Deployment, EachInstanceAnswersForTheOther) {
    auto one = client(ports_[0]);
    auto other = client(ports_[1]);
    const std::string phone = "13800000011";

    EXPECT_EQ(body_json(request_code(one, phone)).value("result", -9), 1);
    EXPECT_EQ(body_json(request_code(other, phone)).value("result", -9), 0)
        << "a second code within the minute is refused by the other instance too";
    auto code = other.Get("/dev/last-code?phone=" + phone);
    ASSERT_TRUE(code && code->status == 200);
    auto reply = body_json(other.Post(
        "/api/v1/gatelogin", httplib::Params{{"phone", phone}, {"verificationCode", code->body}}));
    ASSERT_EQ(reply.value("status", -9), 200) << reply.dump();
    auto data = nlohmann::json::parse(reply.value("data", "{}"));
    Session session{data["gatersp"]["uid"].get<std::int64_t>(), phone,
                    data["gatersp"]["token"].get<std::string>(), data["token"].get<std::string>()};
    auto again = body_json(one.Post(
        "/api/v1/gatelogin", httplib::Params{{"phone", phone}, {"verificationCode", code->body}}));
    EXPECT_EQ(again.value("status", -9), 401) << "the code signed in once, on the other instance";

    ASSERT_GE(classes_.size(), 3u);
    nlohmann::ordered_json record = {{"UserID", phone},
                                     {"ClassID", classes_[1]},
                                     {"StudyStatus", 1},
                                     {"StudyCount", 4},
                                     {"ChaptersJsonStr", R"([{"ChapterID":1,"Done":true}])"}};
    EXPECT_EQ(body_json(post_record(one, session.logic_token, record)).value("status", -9), 200);
    auto list = records_of(other, session);
    ASSERT_TRUE(list.is_array());
    bool found = false;
    for (const auto& r : list) {
        if (r["ClassID"] == classes_[1]) {
            found = true;
            EXPECT_EQ(r["StudyCount"], 4);
            EXPECT_EQ(r["ChaptersJsonStr"], record["ChaptersJsonStr"]);
        }
    }
    EXPECT_TRUE(found);

    // Through the balancer, which alternates between the two.
    auto lb = balancer();
    auto through = sign_in(lb, "13800000012");
    EXPECT_FALSE(through.logic_token.empty());
    EXPECT_EQ(records_of(lb, through).size(), classes_.size());
}

// Kills one instance while four clients upload and read through the balancer: no acknowledged
// write is lost and every request sent after the instance is gone is answered.
void Deployment::kill_one_instance_under_load() {
    constexpr int kClients = 4;
    constexpr int kBefore = 25;  // rounds before the kill (by the first client)
    constexpr int kAfter = 40;   // rounds each client runs after the kill
    ASSERT_GE(classes_.size(), 3u);
    std::vector<Session> sessions;
    {
        auto lb = balancer();
        for (int i = 0; i < kClients; ++i) {
            sessions.push_back(sign_in(lb, "1390000002" + std::to_string(i)));
            ASSERT_FALSE(sessions.back().logic_token.empty());
        }
    }
    std::atomic<bool> killed{false};
    std::atomic<int> unanswered_after_kill{0};
    std::mutex mutex;
    std::string first_failure;
    // Per client and class: the last acknowledged count, and counts sent without an answer.
    std::map<std::pair<int, int>, int> acknowledged;
    std::map<std::pair<int, int>, std::vector<int>> unknown;

    auto load = [&](int who) {
        auto lb = balancer();
        int after = 0;
        for (int round = 1; after < kAfter; ++round) {
            bool started_after_kill = killed;
            int class_id = classes_[static_cast<std::size_t>(round % 3)];
            nlohmann::ordered_json record = {{"UserID", sessions[who].phone},
                                             {"ClassID", class_id},
                                             {"StudyStatus", 1},
                                             {"StudyCount", round},
                                             {"ChaptersJsonStr", "[]"}};
            auto written = post_record(lb, sessions[who].logic_token, record);
            bool ok =
                written && written->status == 200 &&
                nlohmann::json::parse(written->body, nullptr, false).value("status", 0) == 200;
            auto read = lb.Post("/api/v1/getuserrecord",
                                httplib::Params{{"userid", sessions[who].phone},
                                                {"uid", std::to_string(sessions[who].uid)},
                                                {"token", sessions[who].gate_token},
                                                {"typeId", "123"}});
            bool read_ok = read && read->status == 200;
            {
                std::lock_guard lock(mutex);
                (ok ? acknowledged[{who, class_id}] = round
                    : (unknown[{who, class_id}].push_back(round), 0));
            }
            if (!ok || !read_ok) {
                std::lock_guard lock(mutex);
                if (first_failure.empty()) {
                    first_failure =
                        (written ? std::to_string(written->status) + " " + written->body
                                 : httplib::to_string(written.error())) +
                        " / " +
                        (read ? std::to_string(read->status) + " " + read->body.substr(0, 80)
                              : httplib::to_string(read.error()));
                }
            }
            if (started_after_kill) {
                ++after;
                unanswered_after_kill += (ok ? 0 : 1) + (read_ok ? 0 : 1);
            }
            if (who == 0 && round == kBefore) {
                ASSERT_EQ(kill(pids_[0], SIGKILL), 0);
                // Later means once the process is gone (its sockets closed), not as soon as the
                // signal is sent.
                while (!exited(pids_[0])) {
                    std::this_thread::yield();
                }
                killed = true;
            }
        }
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back(load, i);
    }
    for (auto& c : clients) {
        c.join();
    }
    EXPECT_EQ(unanswered_after_kill, 0)
        << "the balancer moves every later request; first failure: " << first_failure;

    auto lb = balancer();
    for (int who = 0; who < kClients; ++who) {
        auto list = records_of(lb, sessions[who]);
        ASSERT_TRUE(list.is_array());
        for (const auto& r : list) {
            std::pair key{who, r["ClassID"].get<int>()};
            if (!acknowledged.count(key) && !unknown.count(key)) {
                continue;  // a class this client never wrote
            }
            int stored = r["StudyCount"].get<int>();
            if (stored == acknowledged[key]) {
                continue;
            }
            // Only a write that never got its answer, sent after the last acknowledged one, may
            // stand in its place.
            const auto& maybe = unknown[key];
            EXPECT_TRUE(stored > acknowledged[key] &&
                        std::find(maybe.begin(), maybe.end(), stored) != maybe.end())
                << "client " << who << " class " << key.second << ": stored " << stored
                << ", last acknowledged " << acknowledged[key];
        }
    }
}

TEST_F(Deployment, KillingAnInstanceUnderLoadLosesNoAcknowledgedWrite) {
    kill_one_instance_under_load();
}

// The balancer keeps its connections to the instances open between requests.
class KeptAliveDeployment : public Deployment {
protected:
    KeptAliveDeployment() { instance_args_ = {"--keep-alive"}; }
};

TEST_F(KeptAliveDeployment, KillingAnInstanceUnderLoadLosesNoAcknowledgedWrite) {
    kill_one_instance_under_load();
}

TEST_F(Deployment, TheInstancesReconnectAfterADatabaseRestart) {
    auto lb = balancer();
    auto session = sign_in(lb, "13800000031");
    ASSERT_FALSE(session.logic_token.empty());
    auto restarted =
        pelumo::testing::run_process({kSource + "/deploy/local.sh", "restart-db", state_});
    ASSERT_EQ(restarted.exit_code, 0) << restarted.output;
    // Every pooled connection of both instances was cut; each request must still be answered.
    for (int round = 1; round <= 40; ++round) {
        nlohmann::ordered_json record = {{"UserID", session.phone},
                                         {"ClassID", classes_[0]},
                                         {"StudyStatus", 1},
                                         {"StudyCount", round},
                                         {"ChaptersJsonStr", "[]"}};
        ASSERT_EQ(body_json(post_record(lb, session.logic_token, record)).value("status", -9), 200)
            << "round " << round;
    }
    EXPECT_EQ(records_of(lb, session)[0]["StudyCount"], 40);
}

// Three codes an hour per caller, none for the whole server.
class SmallCodeBudget : public Deployment {
protected:
    SmallCodeBudget() {
        instance_args_ = {"--", "--codes-per-client", "3", "--codes-per-minute", "0"};
    }
};

// Every caller reaches the instances through the balancer's one address; the instances know
// each caller from the balancer's X-Forwarded-For, and believe it from the balancer only.
TEST_F(SmallCodeBudget, EachCallerHasOneBudgetAcrossTheInstances) {
    int next_phone = 0;
    auto ask = [&](int port, const char* from, const std::string& claim = "") {
        auto phone = "1370000" + std::to_string(1000 + ++next_phone);
        auto headers = claim.empty() ? "" : "X-Forwarded-For: " + claim + "\r\n";
        auto answer = raw_exchange(
            port, form_request("/user/anon/getVerificationCode", "phone=" + phone, headers), from);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        return answer.find("\"result\":1") != std::string::npos;
    };
    // One caller through the balancer, which alternates between the instances: three codes in
    // all, not three on each.
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.3"));
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.3"));
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.3"));
    EXPECT_FALSE(ask(balancer_port_, "127.0.0.3"));
    EXPECT_FALSE(ask(balancer_port_, "127.0.0.3"));
    EXPECT_FALSE(ask(balancer_port_, "127.0.0.3", "127.0.0.99"))
        << "a caller's own X-Forwarded-For does not give it a new budget";
    // Another caller behind the same balancer has a budget of its own.
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.4"));
    // Straight at an instance, a client is known by its own address, whatever it claims: it
    // neither escapes its budget nor spends another caller's.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ask(ports_[i % 2], "127.0.0.5", "127.0.0.4"));
    }
    EXPECT_FALSE(ask(ports_[0], "127.0.0.5", "127.0.0.6"));
    EXPECT_FALSE(ask(ports_[1], "127.0.0.5", "127.0.0.2")) << "not even as the balancer";
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.4"));
    EXPECT_TRUE(ask(balancer_port_, "127.0.0.4"));
    EXPECT_FALSE(ask(balancer_port_, "127.0.0.4"));

    // Both instances counted the first caller's requests under its own address.
    for (int i = 1; i <= 2; ++i) {
        std::ifstream log(state_ + "/instance-" + std::to_string(i) + ".log");
        std::string text(std::istreambuf_iterator<char>(log), {});
        EXPECT_NE(text.find("POST /user/anon/getVerificationCode 200 from 127.0.0.3"),
                  std::string::npos)
            << "instance " << i << ":\n"
            << text;
    }
}

// The app itself, scripted and headless, against the balancer's address: sign-in, the hall, a
// class download, settings and logout (the hall's own end-to-end script).
TEST_F(Deployment, TheAppRunsThroughTheBalancer) {
    auto run = pelumo::testing::run_process(
        {"/usr/bin/env", "PELUMO_SERVER_URL=" + env_["BALANCER_URL"], "SDL_VIDEODRIVER=offscreen",
         "SDL_AUDIODRIVER=dummy", kSource + "/tests/logic/hall/readhall/hall_run.sh", kBuild,
         kBuild + "/test-output/deploy/hall-run"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The instances behind the balancer answered the app.
    auto logs = instance_logs();
    EXPECT_NE(logs.find("POST /api/v1/gatelogin 200"), std::string::npos);
    EXPECT_NE(logs.find("POST /api/v1/getuserrecord 200"), std::string::npos);
}

// A whole class played in the app through the balancer: sign-in, the download, the questions
// chapter to its end, the chapter list, and leaving the class, which uploads its record. The
// record is in PostgreSQL, and the app started again against the instance that did not store
// it shows the class's progress from it.
TEST_F(Deployment, AClassStudiedThroughTheBalancerIsStoredForEveryInstance) {
    const std::string out = kBuild + "/test-output/deploy/study-run";
    auto run = pelumo::testing::run_process(
        {"/usr/bin/env", "PELUMO_SERVER_URL=" + env_["BALANCER_URL"], "SDL_VIDEODRIVER=offscreen",
         "SDL_AUDIODRIVER=dummy", kSource + "/tests/logic/study/study_run.sh", kBuild, out});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* part : {"first", "restart"}) {
        std::ifstream err(out + "/" + part + ".stderr");
        std::string text(std::istreambuf_iterator<char>(err), {});
        EXPECT_FALSE(pelumo::testing::has_sanitizer_report(text)) << part << ":\n" << text;
    }

    // The stored record: class 1001 finished once, with the stars of its questions chapter.
    auto row = pelumo::testing::run_process(
        {"/usr/bin/env", "psql", "-XAt", env_["DB_URL"], "-c",
         "SELECT r.study_status || '|' || r.study_count || '|' || "
         "convert_from(r.chapters_json, 'UTF8') FROM class_records r JOIN users u USING (uid) "
         "WHERE u.phone = '13800000002' AND r.class_id = 1001"});
    ASSERT_EQ(row.exit_code, 0) << row.output;
    EXPECT_EQ(row.output.rfind("2|1|", 0), 0u) << row.output;
    EXPECT_NE(row.output.find("\"StarNum\":2"), std::string::npos) << row.output;

    // Which instance took the upload; the other one answers the app's next start.
    std::vector<std::string> logs;
    for (int i = 1; i <= 2; ++i) {
        std::ifstream log(state_ + "/instance-" + std::to_string(i) + ".log");
        logs.emplace_back(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    const std::string upload = "POST /api/v1/updateclassrecord 200";
    std::size_t stored_by = logs[0].find(upload) != std::string::npos ? 0 : 1;
    ASSERT_NE(logs[stored_by].find(upload), std::string::npos) << "no instance stored a record";
    int other_port = ports_[1 - stored_by];
    const std::string reads = "POST /api/v1/getuserrecord 200";
    std::size_t reads_before = 0;
    for (auto at = logs[1 - stored_by].find(reads); at != std::string::npos;
         at = logs[1 - stored_by].find(reads, at + 1)) {
        ++reads_before;
    }

    // The app's stored sign-in and its folders from the run above, straight at that instance.
    // Its content loads on worker threads in real time while the simulated clock runs ahead:
    // the waits are generous for a loaded machine.
    const std::string hall = "UI/DefaultCanvas/ReadHall";
    const std::string item = hall + "/HallRoot/Bottom/ListView/Content/Item";
    const std::string list = "UI/DefaultCanvas/ClassStudy";
    pelumo::testing::ScriptedApp app(out, "http://127.0.0.1:" + std::to_string(other_port) + "/",
                                     "other-instance.log");
    app.Send(
        "wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible 30\n"
        "tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn\n"
        "wait-for " +
        hall +
        "/HallRoot/Top/classbtn1 visible 300\n"
        "wait 3\n"
        "tap " +
        hall +
        "/HallRoot/Top/classbtn1\n"
        "wait 2\n"
        "expect-prop " +
        item +
        "/AniRoot/skroot/root/story_title/Status/Lock active false\n"
        "tap " +
        item +
        "/AniRoot/skroot/root/story_pic/ClassBtn\n"
        "wait-for " +
        list +
        "/Layout1 visible 300\n"
        "wait 1\n"
        "expect-prop " +
        list +
        "/Layout1/Class_2/Star_2 active true\n"
        "expect-prop " +
        list +
        "/Layout1/Class_3/Status active true\n"
        "quit\n");
    EXPECT_EQ(app.Finish(), 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();

    std::ifstream log(state_ + "/instance-" + std::to_string(2 - stored_by) + ".log");
    std::string text(std::istreambuf_iterator<char>(log), {});
    std::size_t reads_after = 0;
    for (auto at = text.find(reads); at != std::string::npos; at = text.find(reads, at + 1)) {
        ++reads_after;
    }
    EXPECT_GT(reads_after, reads_before) << "the other instance answered the record list";
}

}  // namespace
}  // namespace pelumo::server::testing
