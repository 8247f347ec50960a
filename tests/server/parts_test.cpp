// The server's parts on their own: code and token rules on an injected clock, the phone rule,
// safe path resolution, ETag matching, log masking, the class table reader and the schema.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "harness.h"
#include "server/accounts.h"
#include "server/class_table.h"
#include "server/phone.h"
#include "server/records.h"
#include "server/request_log.h"
#include "server/secrets.h"
#include "server/static_files.h"

namespace pelumo::server::testing {
namespace {

namespace fs = std::filesystem;

// The member order matters: storage_ opens db_, and accounts_ uses storage_ and the clock.
// Destruction runs in reverse, so the storage is closed before its database is dropped.
class AccountRules : public ::testing::Test {
protected:
    // Runs after the members are built but before the test body, so it comes ahead of the first
    // code or token a test asks for.
    AccountRules() { init_secrets(); }
    TestDatabase db_;
    std::unique_ptr<Storage> storage_ = open_storage(db_.url(), 8);
    FakeClock clock_;
    // clock() returns a function that shares its counter with clock_, so advance_ms also moves the
    // time Accounts sees.
    Accounts accounts_{*storage_, clock_.clock()};
    const std::string phone_ = "13800138000";
};

TEST_F(AccountRules, CodeIsValidForFiveMinutesExactly) {
    auto sent = accounts_.request_code(phone_);
    ASSERT_EQ(sent.outcome, CodeOutcome::Sent);
    // One millisecond before the end still works, while exactly kCodeLifetimeMs, tested further
    // down, is too late: the lifetime excludes its last point.
    clock_.advance_ms(kCodeLifetimeMs - 1);
    EXPECT_EQ(accounts_.sign_in_with_code(phone_, sent.code).outcome, SignInOutcome::SignedIn);

    // Puts the second request beyond the resend wait, whatever the two constants are; otherwise it
    // could be answered with TooSoon.
    clock_.advance_ms(kCodeResendMs);
    auto next = accounts_.request_code(phone_);
    ASSERT_EQ(next.outcome, CodeOutcome::Sent);
    clock_.advance_ms(kCodeLifetimeMs);
    EXPECT_EQ(accounts_.sign_in_with_code(phone_, next.code).outcome, SignInOutcome::Expired);
}

TEST_F(AccountRules, OneCodePerNumberPerMinute) {
    ASSERT_EQ(accounts_.request_code(phone_).outcome, CodeOutcome::Sent);
    clock_.advance_ms(kCodeResendMs - 1);
    EXPECT_EQ(accounts_.request_code(phone_).outcome, CodeOutcome::TooSoon);
    EXPECT_EQ(accounts_.request_code("13900139000").outcome, CodeOutcome::Sent)
        << "another number is not held back";
    // Exactly kCodeResendMs after the first request. That the code is sent now also shows that the
    // refused request in between did not restart the wait.
    clock_.advance_ms(1);
    EXPECT_EQ(accounts_.request_code(phone_).outcome, CodeOutcome::Sent);
}

TEST_F(AccountRules, FiveWrongTriesEndTheCodeAndANewCodeStartsAfresh) {
    auto sent = accounts_.request_code(phone_);
    // Picks a code that is certain to be wrong: 111111, or 222222 should 111111 be the real one.
    std::string wrong = sent.code == "111111" ? "222222" : "111111";
    for (int i = 0; i < kCodeMaxWrongTries; ++i) {
        EXPECT_EQ(accounts_.sign_in_with_code(phone_, wrong).outcome, SignInOutcome::Wrong);
    }
    // Even the right code is refused once the tries are used up, so guessing cannot go on past the
    // limit.
    EXPECT_EQ(accounts_.sign_in_with_code(phone_, sent.code).outcome, SignInOutcome::TooManyTries);
    clock_.advance_ms(kCodeResendMs);
    auto fresh = accounts_.request_code(phone_);
    EXPECT_EQ(accounts_.sign_in_with_code(phone_, fresh.code).outcome, SignInOutcome::SignedIn);
}

TEST_F(AccountRules, TokensAreStoredOnlyAsHashesAndKeepTheirKind) {
    auto sent = accounts_.request_code(phone_);
    auto result = accounts_.sign_in_with_code(phone_, sent.code);
    ASSERT_EQ(result.outcome, SignInOutcome::SignedIn);
    // Each token is found only under its own kind; swapping the two gives no user.
    EXPECT_EQ(accounts_.user_for_token(TokenKind::Gate, result.gate_token)->uid, result.user.uid);
    EXPECT_EQ(accounts_.user_for_token(TokenKind::Logic, result.logic_token)->phone, phone_);
    EXPECT_FALSE(accounts_.user_for_token(TokenKind::Logic, result.gate_token));
    EXPECT_FALSE(accounts_.user_for_token(TokenKind::Gate, result.logic_token));

    auto stored = db_.query("SELECT hash FROM tokens UNION ALL SELECT code_hash FROM codes");
    for (const auto& hash : stored) {
        EXPECT_NE(hash, result.gate_token);
        EXPECT_NE(hash, result.logic_token);
        EXPECT_EQ(hash.find(sent.code), std::string::npos);
    }
    // Three rows: the gate token, the logic token and the code, whose row is still there after the
    // sign-in. The count also keeps the loop above from passing on an empty result.
    EXPECT_EQ(stored.size(), 3u);
}

// Two storages on one database stand for two server processes: every rule must hold for
// requests that reach both at the same moment.
class SharedDatabase : public AccountRules {
protected:
    // A second storage on the same database and clock. As a member of the derived class it is
    // closed before the base class drops the database.
    std::unique_ptr<Storage> other_ = open_storage(db_.url(), 8);
    Accounts other_accounts_{*other_, clock_.clock()};

    // Runs `attempt(i)` on 16 threads that start together, half through each process.
    template <class Attempt>
    void at_once(Attempt attempt) {
        // Each thread counts this down and spins until it reaches 0, so no attempt begins before
        // all 16 threads are running. Without it the first threads could finish before the last
        // ones start, and races would seldom show.
        std::atomic<int> waiting{16};
        std::vector<std::thread> threads;
        for (int i = 0; i < 16; ++i) {
            // i is captured by value because the loop changes it. The rest is captured by
            // reference, which holds because every thread is joined before at_once returns.
            threads.emplace_back([&, i] {
                --waiting;
                while (waiting > 0) {
                    std::this_thread::yield();
                }
                // Even numbers use accounts_, odd ones other_accounts_, eight attempts each;
                // attempt receives the Accounts object to use.
                attempt(i % 2 == 0 ? accounts_ : other_accounts_);
            });
        }
        for (auto& t : threads) {
            t.join();
        }
    }
};

TEST_F(SharedDatabase, ACodeAndARecordWrittenThroughOneAreSeenThroughTheOther) {
    auto sent = accounts_.request_code(phone_);
    // The resend wait has to live in the database: a copy in the memory of one process would let
    // the other send a second code.
    EXPECT_EQ(other_accounts_.request_code(phone_).outcome, CodeOutcome::TooSoon);
    auto signed_in = other_accounts_.sign_in_with_code(phone_, sent.code);
    ASSERT_EQ(signed_in.outcome, SignInOutcome::SignedIn);
    EXPECT_EQ(accounts_.user_for_token(TokenKind::Logic, signed_in.logic_token)->uid,
              signed_in.user.uid);

    ClassTable table;
    table.class_ids = {1, 2};
    Records here(*storage_, table, clock_.clock());
    Records there(*other_, table, clock_.clock());
    ASSERT_TRUE(here.store(signed_in.user.uid, {phone_, 2, 1, 3, R"([{"id":1}])"}));
    auto list = there.list(signed_in.user.uid, phone_);
    // The list has one entry per class in the table, stored or not, so a single stored record
    // still gives two entries, and list[1] is class 2.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].StudyCount, 3);
    EXPECT_EQ(list[1].ChaptersJsonStr, R"([{"id":1}])");
}

TEST_F(SharedDatabase, OfManyCodeRequestsAtOnceExactlyOneIsSent) {
    std::atomic<int> sent{0};
    at_once([&](Accounts& accounts) {
        // Looking for a recent code and storing a new one must act as a single step in the
        // database; otherwise two requests could both find none and both send.
        if (accounts.request_code(phone_).outcome == CodeOutcome::Sent) {
            ++sent;
        }
    });
    EXPECT_EQ(sent, 1);
}

TEST_F(SharedDatabase, WrongTriesAtOnceAreCountedExactlyAndOneRightCodeSignsInOnce) {
    auto sent = accounts_.request_code(phone_);
    std::string wrong = sent.code == "111111" ? "222222" : "111111";
    std::atomic<int> counted{0};
    std::atomic<int> refused{0};
    // Exactly kCodeMaxWrongTries attempts may be told Wrong and the rest must get some other
    // refusal; with a limit of 5 that is 5 and 11. A lost update of the try counter would let more
    // through.
    at_once([&](Accounts& accounts) {
        auto outcome = accounts.sign_in_with_code(phone_, wrong).outcome;
        (outcome == SignInOutcome::Wrong ? counted : refused) += 1;
    });
    EXPECT_EQ(counted, kCodeMaxWrongTries);
    EXPECT_EQ(refused, 16 - kCodeMaxWrongTries);

    clock_.advance_ms(kCodeResendMs);
    auto fresh = other_accounts_.request_code(phone_);
    std::atomic<int> signed_in{0};
    // All 16 threads offer the right code, but a code is used up by its first success.
    at_once([&](Accounts& accounts) {
        if (accounts.sign_in_with_code(phone_, fresh.code).outcome == SignInOutcome::SignedIn) {
            ++signed_in;
        }
    });
    EXPECT_EQ(signed_in, 1);
    // The simultaneous sign-ins must not create the user twice either.
    EXPECT_EQ(db_.query("SELECT uid FROM users").size(), 1u);
}

TEST_F(SharedDatabase, RateLimitCountersAreSharedAndStartAgainInTheNextWindow) {
    std::atomic<std::int64_t> highest{0};
    at_once([&](Accounts& accounts) {
        // at_once hands over an Accounts object, so its address tells which storage belongs to the
        // same side.
        Storage& storage = &accounts == &accounts_ ? *storage_ : *other_;
        auto hits = storage.count_hit("code-ip:127.0.0.1", clock_.clock()(), 60'000);
        // Keeps the maximum without a lock. When another thread changes highest first,
        // compare_exchange_weak loads the new value into seen, and the loop ends once hits is
        // stored or no longer larger.
        for (auto seen = highest.load();
             hits > seen && !highest.compare_exchange_weak(seen, hits);) {
        }
    });
    // count_hit returns the count including the current hit. Sixteen hits must reach 16; two calls
    // reading the same old value would leave the maximum lower.
    EXPECT_EQ(highest, 16);
    EXPECT_EQ(other_->count_hit("code-ip:127.0.0.2", clock_.clock()(), 60'000), 1);
    // The window runs 60,000 ms from the first hit: 59,999 ms later a hit still counts as number
    // 17, and one millisecond more starts again at 1. Windows aligned to whole minutes would fail
    // here, as the fake clock starts 20,000 ms into one.
    clock_.advance_ms(59'999);
    EXPECT_EQ(storage_->count_hit("code-ip:127.0.0.1", clock_.clock()(), 60'000), 17);
    clock_.advance_ms(1);
    EXPECT_EQ(other_->count_hit("code-ip:127.0.0.1", clock_.clock()(), 60'000), 1);
}

TEST_F(SharedDatabase, CountersOfWindowsThatAreOverAreForgotten) {
    auto t0 = clock_.clock()();
    storage_->count_hit("old", t0, 60'000);
    // A second hit inside the window does not move its start, so "old" still counts from t0 when
    // counters are forgotten.
    storage_->count_hit("old", t0 + 30'000, 60'000);
    storage_->count_hit("edge", t0 + 1'000, 60'000);
    storage_->count_hit("live", t0 + 2'000, 60'000);
    storage_->count_hit("live", t0 + 2'500, 60'000);
    // Through the other process: windows that started at t0 + 1 s or before go.
    EXPECT_EQ(other_->forget_counters(t0 + 1'000), 2);
    EXPECT_EQ(db_.query("SELECT key FROM rate_limits"), std::vector<std::string>{"live"});
    EXPECT_EQ(storage_->count_hit("live", t0 + 3'000, 60'000), 3) << "a live counter keeps on";
    EXPECT_EQ(storage_->count_hit("old", t0 + 3'000, 60'000), 1) << "a forgotten one starts anew";
    // The windows left began at t0 + 2,000 and t0 + 3,000, so nothing is old enough to go.
    EXPECT_EQ(other_->forget_counters(t0), 0);
}

TEST(SchemaVersions, OpeningAgainKeepsTheDataAndANewerSchemaIsRefused) {
    TestDatabase db;
    {
        auto storage = open_storage(db.url(), 1);
        EXPECT_EQ(storage->schema_version(), 2);
        db.query("INSERT INTO users (phone, created_ms) VALUES ('13800138000', 0)");
    }
    {
        auto storage = open_storage(db.url(), 1);
        EXPECT_EQ(db.query("SELECT COUNT(*) FROM users"), std::vector<std::string>{"1"});
        // Opening again must not record a version a second time.
        EXPECT_EQ(db.query("SELECT version FROM schema_version ORDER BY version"),
                  (std::vector<std::string>{"1", "2"}));
        if (!db.postgres()) {
            EXPECT_EQ(db.query("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
        }
        // Stands for a database already moved on by a newer server. Opening it must throw rather
        // than work on tables this program does not know.
        db.query("INSERT INTO schema_version (version) VALUES (99)");
    }
    EXPECT_THROW(open_storage(db.url(), 1), DbError);
}

TEST(SchemaVersions, ProcessesStartingTogetherApplyEachMigrationOnce) {
    TestDatabase db;
    std::vector<std::thread> starts;
    std::atomic<int> failures{0};
    for (int i = 0; i < 6; ++i) {
        starts.emplace_back([&] {
            try {
                // The storage is closed at once; only the race between the openings matters.
                // DbError is counted, because an exception that leaves a thread ends the whole
                // test process.
                open_storage(db.url(), 2);
            } catch (const DbError&) {
                ++failures;
            }
        });
    }
    for (auto& t : starts) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
    // Each version appears once, so the openings that lost the race noticed the finished work
    // instead of repeating it.
    EXPECT_EQ(db.query("SELECT version FROM schema_version ORDER BY version"),
              (std::vector<std::string>{"1", "2"}));
}

TEST(Secrets, CodesAndTokensHaveTheirShapesAndDiffer) {
    init_secrets();
    auto code = random_code();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit));
    auto a = random_token();
    auto b = random_token();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), ::isxdigit));
    EXPECT_NE(a, b);
    // The label is part of the hash, so the hash of a gate token cannot match a lookup made for a
    // logic token.
    EXPECT_NE(secret_hash("gate-token", a), secret_hash("logic-token", a));
    EXPECT_EQ(secret_hash("x", a), secret_hash("x", a));
    // Both pairs join to "abc". The hashes must still differ, so the border between label and
    // value has to enter the hash.
    EXPECT_NE(secret_hash("ab", "c"), secret_hash("a", "bc"));
}

TEST(PhoneRule, MatchesTheAppsPattern) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Accepted numbers have 11 digits and begin with 1; 12 as the start is refused. The whole text
    // has to match, which is why a trailing newline, tolerated by some regex engines before $, is
    // among the cases.
    for (auto [text, ok] :
         {Case{"13800138000", true}, Case{"19912345678", true}, Case{"12800138000", false},
          Case{"1380013800", false}, Case{"138001380001", false}, Case{"138 0013800", false},
          Case{"23800138000", false}, Case{"13800138000\n", false}, Case{"", false}}) {
        EXPECT_EQ(is_phone(text), ok) << text;
    }
}

TEST(RequestLog, MasksSecretsAndKnowsLoopback) {
    // A phone number keeps its first three and last four digits, so log lines can still be told
    // apart; codes and tokens are hidden whole.
    EXPECT_EQ(masked_fields({{"phone", "13800138000"},
                             {"verificationCode", "123456"},
                             {"token", "abc"},
                             {"uid", "7"}}),
              "phone=138****8000 verificationCode=*** token=*** uid=7");
    // Phone numbers are shortened wherever they stand; short texts in a phone field vanish.
    EXPECT_EQ(masked_fields({{"userid", "13800138000"}, {"note", "15912345678"}, {"phone", "12"}}),
              "userid=138****8000 note=159****5678 phone=***");
    for (const char* address : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(is_loopback(address)) << address;
    }
    for (const char* address : {"10.0.0.1", "::ffff:10.0.0.1", "192.168.1.127", "", "::2"}) {
        EXPECT_FALSE(is_loopback(address)) << address;
    }
}

// Request threads add lines in bursts while the writer gathers them: a flush sees every line
// added before it, each thread's lines in their order, and the lines still pending when the log
// goes are written by its destructor.
TEST(RequestLog, EveryLineAddedFromManyThreadsIsWrittenInOrder) {
    // Attached before the RequestLog exists and kept until after it is gone, so that the lines
    // written by its destructor are captured too.
    auto log = LogCapture::attach();
    constexpr int kThreads = 8, kRounds = 5, kBurst = 300;
    auto line = [](int thread, int n) {
        return RequestLine{"POST", "/t" + std::to_string(thread) + "/" + std::to_string(n), 200,
                           "127.0.0.1", ""};
    };
    {
        RequestLog requests;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    // Numbers go on across rounds: thread 0 writes 0 to 299 in round 0 and 300 to
                    // 599 in round 1, so the order can be checked over the whole run.
                    for (int i = 0; i < kBurst; ++i) requests.add(line(t, round * kBurst + i));
                });
            // Joining first makes sure every line of the round was added before flush is called,
            // which is all that flush promises to cover.
            for (auto& thread : threads) thread.join();
            requests.flush();
            // The count is cumulative: 8 threads with 300 lines each give 2,400 after the first
            // round and 12,000 after the fifth.
            EXPECT_EQ(log->count("POST /t"),
                      static_cast<std::size_t>((round + 1) * kThreads * kBurst))
                << "round " << round;
        }
        requests.add(line(0, -1));  // pending when the log goes
    }
    EXPECT_EQ(log->count("POST /t0/-1 200"), 1u);
    std::vector<int> last(kThreads, -1);
    for (const std::string& message : log->messages()) {
        int thread = 0, n = 0;
        // Skips other messages and the extra line numbered -1, which comes after thread 0's
        // highest number and would break the order check.
        if (std::sscanf(message.c_str(), "POST /t%d/%d", &thread, &n) != 2 || n < 0)
            continue;
        EXPECT_GT(n, last[thread]) << message;
        last[thread] = n;
    }
    // The last number of each thread is 5 * 300 - 1 = 1,499.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kRounds * kBurst - 1);
}

TEST(ClassTableFile, KeepsOrderReplacesDuplicatesAndSkipsBadRows) {
    auto log = LogCapture::attach();
    // The second 3 replaces the first and takes its own later place, so 3, 1, 3 becomes 1, 3. The
    // string "2", the bare 7 and the row without a ClassID are the three skipped rows; the
    // replaced duplicate is not logged as skipped.
    auto table = parse_class_table(
        R"([{"ClassID":3},{"ClassID":1},{"ClassID":"2"},7,{"Title":"x"},{"ClassID":3}])");
    EXPECT_EQ(table.class_ids, (std::vector<int>{1, 3}));
    EXPECT_EQ(log->count("skipped"), 3u);
    // A single object in place of the array, or text that is not JSON, gives an empty table and no
    // exception.
    EXPECT_TRUE(parse_class_table("{\"ClassID\":1}").class_ids.empty());
    EXPECT_TRUE(parse_class_table("not json").class_ids.empty());
    TempDir dir;
    EXPECT_TRUE(load_class_table(dir.path()).class_ids.empty());
    EXPECT_TRUE(log->contains("no class table at"));
}

TEST(StaticPaths, ResolveOnlyInsideTheFolder) {
    TempDir dir;
    auto root = dir.path() / "root";
    write_file(root / "a.txt", "a");
    write_file(root / "sub" / "index.html", "i");
    write_file(root / "sub" / "b.bundle", "b");
    write_file(dir.path() / "secret.txt", "s");
    // Two links lead out of root, one to a file and one to a folder; the third stays inside, so
    // links as such are not refused, only their targets.
    fs::create_symlink(dir.path() / "secret.txt", root / "out-link");
    fs::create_directory_symlink(dir.path(), root / "out-dir");
    fs::create_symlink(root / "a.txt", root / "in-link");

    // Compared with the canonical path because the result has its links resolved, and the
    // temporary folder itself may lie behind one.
    EXPECT_EQ(resolve_inside(root, "a.txt"), fs::canonical(root / "a.txt"));
    EXPECT_EQ(resolve_inside(root, "sub/b.bundle"), fs::canonical(root / "sub/b.bundle"));
    // A trailing slash asks for the folder's index.html.
    EXPECT_EQ(resolve_inside(root, "sub/"), fs::canonical(root / "sub/index.html"));
    EXPECT_EQ(resolve_inside(root, "in-link"), fs::canonical(root / "a.txt"));
    // sub/../a.txt and ./a.txt would end inside root and are refused all the same: dot segments,
    // empty segments and backslashes are not tidied up. The two out- cases look harmless as text
    // and are caught only once the links are followed.
    for (const char* bad : {"", "/etc/passwd", "../secret.txt", "sub/../a.txt", "./a.txt",
                            "sub//b.bundle", "sub\\b.bundle", "out-link", "out-dir/secret.txt",
                            "missing", "..", "sub/../../secret.txt"}) {
        EXPECT_FALSE(resolve_inside(root, bad)) << bad;
    }
    // The explicit length 7 keeps the NUL and the x after it. Cut at the NUL, as a C call would
    // do, the name would become the existing a.txt.
    EXPECT_FALSE(resolve_inside(root, std::string("a.txt\0x", 7)));
    EXPECT_FALSE(resolve_inside(dir.path() / "missing-root", "a.txt"));
}

TEST(StaticPaths, EtagMatchingFollowsIfNoneMatch) {
    const std::string tag = "\"3-abc\"";
    EXPECT_TRUE(etag_matches("\"3-abc\"", tag));
    // The weak mark W/ is ignored in the comparison. A list matches if one of its entries does,
    // and * matches whatever the tag is.
    EXPECT_TRUE(etag_matches("W/\"3-abc\"", tag));
    EXPECT_TRUE(etag_matches("\"x\", \"3-abc\"", tag));
    EXPECT_TRUE(etag_matches(" * ", tag));
    EXPECT_FALSE(etag_matches("\"3-abd\"", tag));
    EXPECT_FALSE(etag_matches("", tag));
    EXPECT_EQ(mime_type("p/UserAgreement.html"), "text/html; charset=utf-8");
    EXPECT_EQ(mime_type("x.BUNDLE"), "application/octet-stream");
}

}  // namespace
}  // namespace pelumo::server::testing
