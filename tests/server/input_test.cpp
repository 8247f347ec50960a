// The readers of outside input and the limits around them, on their own: form fields, the JSON
// bodies of the app's posts with their integer ranges, the listening address check, the
// one-pass record-list reply and its cache, and the database file's mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "server/envelopes.h"
#include "server/form.h"
#include "server/forwarded.h"
#include "server/listen_address.h"
#include "server/record_reply.h"
#include "server/reply_cache.h"
#include "server/request_bodies.h"

namespace pelumo::server::testing {
namespace {

namespace fs = std::filesystem;

TEST(FormFields, DecodeInOrderAndRefuseMalformedText) {
    // Splitting happens before decoding: the raw + in "x+y%2Bz" becomes a space while %2B becomes
    // a literal +, giving "x y+z". The empty piece in && yields no field, a name without = gets an
    // empty value, and hex digits count in either case.
    auto fields = parse_form("phone=138%2000&a+b=x+y%2Bz&&flag&empty=&%E4%B8%89=%e5%ad%97");
    ASSERT_TRUE(fields);
    FormFields expected = {
        {"phone", "138 00"}, {"a b", "x y+z"}, {"flag", ""}, {"empty", ""}, {"三", "字"}};
    EXPECT_EQ(*fields, expected);
    EXPECT_EQ(*find_field(*fields, "phone"), "138 00");
    // Field names are compared case-sensitively.
    EXPECT_EQ(find_field(*fields, "Phone"), nullptr);
    EXPECT_TRUE(parse_form("")->empty());
    EXPECT_EQ(*find_field(*parse_form("a=1&a=2"), "a"), "1") << "the first of two wins";
    // One broken escape refuses the whole form, as in "a=1&b=%%", whose first field is fine.
    for (const char* bad : {"a=%", "a=%4", "a=%zz", "%G0=1", "a=1&b=%%"}) {
        EXPECT_FALSE(parse_form(bad)) << bad;
    }
    std::string many;
    // The <= makes kMaxFormFields + 1 fields. The same text passes below with the limit raised by
    // one, which shows that the count alone was the reason and that the trailing & adds no field.
    for (std::size_t i = 0; i <= kMaxFormFields; ++i) {
        many += "f" + std::to_string(i) + "=1&";
    }
    EXPECT_FALSE(parse_form(many)) << "one field too many";
    EXPECT_TRUE(parse_form(many, kMaxFormFields + 1));
    // With false the + stays as it is, while escapes are still decoded. The expected NUL is built
    // with a length because a plain literal would end at it.
    EXPECT_EQ(percent_decode("a+b%2F", false), "a+b/");
    EXPECT_EQ(percent_decode("%00", false), std::string(1, '\0'));
}

TEST(RecordBody, TakesIntegersOnlyWithinTheirRange) {
    // The numbers are passed as text, so that the body can carry values no int can hold, and also
    // fractions and booleans.
    auto body = [](const std::string& status, const std::string& count,
                   const std::string& class_id = "1") {
        return R"({"UserID":"13800138000","ClassID":)" + class_id + R"(,"StudyStatus":)" + status +
               R"(,"StudyCount":)" + count + R"(,"ChaptersJsonStr":"[]"})";
    };
    auto good = parse_record_body(body("3", "0"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->StudyStatus, 3);
    EXPECT_EQ(good->StudyCount, 0);
    // Both ends of the 32-bit range are still accepted: the largest count and the lowest class id.
    // With the case above, statuses 0 and 3 are covered as the ends of their range.
    EXPECT_TRUE(parse_record_body(body("0", "2147483647", "-2147483648")));
    struct Case {
        std::string text;
        const char* why;
    };
    // The range check has to come before any narrowing. 4294967298 is 2^32 + 2, so cut to 32 bits
    // it would pass as the valid status 2, and 18446744073709551615 is 2^64 - 1, which reads as -1
    // in a signed 64-bit number.
    const std::vector<Case> refused = {
        {body("18446744073709551615", "1"), "wraps to -1 as a signed number"},
        {body("4294967298", "1"), "wraps to 2 in 32 bits"},
        {body("4", "1"), "no such status"},
        {body("-1", "1"), "no such status"},
        {body("2", "-1"), "a negative count"},
        {body("2", "2147483648"), "a count beyond 32 bits"},
        {body("2", "99999999999999999999999"), "beyond 64 bits"},
        {body("2", "1", "2147483648"), "a class beyond 32 bits"},
        {body("2", "1", "-9223372036854775808"), "the lowest 64-bit number"},
        {body("2", "1.0"), "a fraction"},
        {body("true", "1"), "a boolean"},
        {R"({"UserID":"1","ClassID":1,"StudyStatus":1,"StudyCount":1})", "no chapters"},
        {"[1]", "not an object"},
        {"{", "not JSON"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(parse_record_body(c.text)) << c.why << ": " << c.text;
    }
    // The body must be an object whose token is a string; a number in its place or a bare JSON
    // string is refused.
    EXPECT_EQ(parse_token_body(R"({"token":"abc"})"), "abc");
    EXPECT_FALSE(parse_token_body(R"({"token":1})"));
    EXPECT_FALSE(parse_token_body("\"token\""));
}

TEST(ListenAddress, ThePlainHttpRuleLooksAtResolvedAddresses) {
    auto resolver = [](std::vector<std::string> addresses) {
        return [addresses](const std::string&) { return addresses; };
    };
    // A name that merely starts with "127." but points elsewhere.
    EXPECT_THROW(listen_address("127.0.0.1.example.test", false, resolver({"10.1.2.3"})),
                 std::runtime_error);
    // With true the loopback rule is lifted, and the result is the resolved address rather than
    // the name.
    EXPECT_EQ(listen_address("127.0.0.1.example.test", true, resolver({"10.1.2.3"})), "10.1.2.3");
    // One address outside loopback is enough to refuse the name, even if another is loopback. When
    // all of them pass, as for localhost below, the first is returned.
    EXPECT_THROW(listen_address("both", false, resolver({"127.0.0.1", "192.168.0.4"})),
                 std::runtime_error);
    EXPECT_EQ(listen_address("localhost", false, resolver({"127.0.0.1", "::1"})), "127.0.0.1");
    // The real resolver on numeric text and on this machine's loopback name.
    EXPECT_EQ(listen_address("127.0.0.1", false), "127.0.0.1");
    EXPECT_EQ(listen_address("::1", false), "::1");
    // The wildcard address listens on every interface, so it does not count as loopback.
    EXPECT_THROW(listen_address("0.0.0.0", false), std::runtime_error);
    // A name without addresses is refused even when the loopback rule is lifted.
    EXPECT_THROW(listen_address("nowhere", true, resolver({})), std::runtime_error);
}

TEST(TrustedProxies, NameTheCallerOnlyForTheirOwnConnections) {
    // One single address, one IPv4 range and one IPv6 range; the peers and hops below are matched
    // against these.
    TrustedProxies proxies({"127.0.0.2", "10.1.0.0/16", "fd00::/8"});
    struct Case {
        const char* peer;
        std::vector<std::string_view> forwarded;
        const char* caller;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", {"10.0.0.9"}, "127.0.0.1"},             // not a proxy: the peer
        {"127.0.0.2", {}, "127.0.0.2"},                       // the proxy's own request
        {"127.0.0.2", {"10.0.0.9"}, "10.0.0.9"},              // the hop it added
        {"127.0.0.2", {" 10.0.0.8 ,10.0.0.9 "}, "10.0.0.9"},  // the client's own entry
        {"127.0.0.2", {"10.0.0.8", "10.0.0.9"}, "10.0.0.9"},  // two headers: the last
        {"127.0.0.2", {"10.0.0.8, 10.1.4.4"}, "10.0.0.8"},    // through a trusted chain
        {"127.0.0.2", {"10.1.0.1, 10.1.4.4"}, "10.1.0.1"},    // only proxies: the first
        {"127.0.0.2", {"10.0.0.8, nonsense"}, "127.0.0.2"},   // not an address: the peer
        {"127.0.0.2", {"10.0.0.8,"}, "127.0.0.2"},            // an empty hop
        {"127.0.0.2", {"nonsense, 10.1.4.4"}, "10.1.4.4"},    // the last known hop
        {"127.0.0.2", {"::ffff:10.0.0.7"}, "10.0.0.7"},       // mapped IPv4 as IPv4
        {"fd12::1", {"2001:DB8:0:0::1"}, "2001:db8::1"},      // IPv6, in its short form
        {"10.2.0.1", {"10.0.0.9"}, "10.2.0.1"},               // outside the /16
    };
    for (const auto& c : cases) {
        EXPECT_EQ(proxies.caller(c.peer, c.forwarded), c.caller) << c.peer;
    }
    EXPECT_TRUE(TrustedProxies().empty());
    // Without a proxy list the forwarded header has no effect.
    EXPECT_EQ(TrustedProxies().caller("127.0.0.2", {"10.0.0.9"}), "127.0.0.2");
    // A malformed entry throws instead of being dropped: a prefix may be at most 32 bits for IPv4
    // and 128 for IPv6, and host names are not accepted.
    for (const char* bad : {"", "127.0.0.300", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::/129",
                            "localhost", "10.0.0.0/8/8"}) {
        EXPECT_THROW(TrustedProxies({bad}), std::invalid_argument) << bad;
    }
}

TEST(RecordListReply, IsTheSameTextAsTheEnvelopeAroundTheDumpedList) {
    // The texts hold quotes, backslashes, control characters, raw UTF-8 and escapes already
    // written out. The list travels as text inside the reply, so a quote is escaped twice: \" in
    // the list, then \\\" in the reply.
    std::vector<ClassRecord> records = {
        {"13800138000", 1, 0, 0, "[]"},
        {"13800138000", -7, 3, 2147483647,
         R"([{"ChType":1,"note":"quote \" back\\slash \/ tab	 nl
 \u0001 三字经 \ud83d\ude00"}])"},
        {"a\"b\\c\x01\x1f\x7f", 2147483647, 2, 1, std::string("ctl\b\f\n\r\t\x00end", 12)},
    };
    // The expected text is built the slow way. ordered_json keeps the keys in the order assigned
    // below; sorted keys would put ChaptersJsonStr first and the comparison would fail.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : records) {
        nlohmann::ordered_json item;
        item["UserID"] = r.UserID;
        item["ClassID"] = r.ClassID;
        item["StudyStatus"] = r.StudyStatus;
        item["StudyCount"] = r.StudyCount;
        item["ChaptersJsonStr"] = r.ChaptersJsonStr;
        list.push_back(item);
    }
    EXPECT_EQ(record_list_reply(records, "成功"), logic_reply(200, "成功", list.dump()));
    EXPECT_EQ(record_list_reply({}, "ok"), logic_reply(200, "ok", "[]"));
}

TEST(RecordReplyCache, NeverKeepsAReplyReadBeforeAnUpload) {
    auto text = [](const char* s) { return std::make_shared<const std::string>(s); };
    // Room for two users. find hands out a stamp even on a miss, and put keeps a reply only if
    // that stamp is still current for the user.
    ReplyCache cache(2);
    std::uint64_t stamp = 0;
    EXPECT_EQ(cache.find(1, stamp), nullptr);
    cache.put(1, stamp, text("v1"));
    ASSERT_NE(cache.find(1, stamp), nullptr);
    EXPECT_EQ(*cache.find(1, stamp), "v1");

    // A reader takes its stamp, an upload lands, then the reader offers what it read before.
    std::uint64_t before = 0;
    cache.find(1, before);
    cache.invalidate(1);
    EXPECT_EQ(cache.find(1, stamp), nullptr);
    // before was taken ahead of invalidate, so this reply may lack the upload and must be refused.
    // The stamp from the find after it is current, so v2 is kept.
    cache.put(1, before, text("stale"));
    EXPECT_EQ(cache.find(1, stamp), nullptr);
    cache.put(1, stamp, text("v2"));
    EXPECT_EQ(*cache.find(1, stamp), "v2");

    // The same when the changed user's entry was pushed out by others in between.
    std::uint64_t old = 0;
    // User 5 is changed, then 6 and 7 fill both places. The cache must still refuse the old stamp
    // for 5, so it cannot rely on an entry of that user being present.
    cache.find(5, old);
    cache.invalidate(5);
    cache.put(6, old + 1, text("six"));
    cache.put(7, old + 1, text("seven"));
    cache.put(5, old, text("stale five"));
    EXPECT_EQ(cache.find(5, stamp), nullptr);

    // Size 0 turns the cache off: put keeps nothing.
    ReplyCache off(0);
    off.put(1, 0, text("x"));
    EXPECT_EQ(off.find(1, stamp), nullptr);
}

TEST(DatabaseFile, IsCreatedReadableByItsOwnerOnly) {
    TempDir dir;
    auto file = dir.path() / "db.sqlite";
    {
        // Opens a file path directly instead of using a TestDatabase, so SQLite is checked
        // whichever backend is under test.
        ConnectionPool pool(file.string(), 1);
        auto db = pool.acquire();
        db->prepare("INSERT INTO users (phone, created_ms) VALUES (?, 0)")
            .bind(1, std::string_view("13800138000"))
            .run();
        // Checked while the connection is open, since SQLite removes the -wal file when the last
        // connection closes. The insert above makes sure that something has been written to it.
        for (const auto& f : {file, fs::path(file.string() + "-wal")}) {
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            // The mask drops the file type bits and leaves the permissions; 0600 is read and write
            // for the owner alone.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        }
    }
}

}  // namespace
}  // namespace pelumo::server::testing
