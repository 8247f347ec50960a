// The API client against a stub server with canned replies and against the reference server.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.h"
#include "logic/net/net_helper.h"
#include "logic/net/net_manager.h"
#include "tests/logic/net/net_test_env.h"
#include "tests/server/harness.h"

namespace {

using Hotfix::Manager::NetManager;
using pelumo::testing::NetEnv;
using pelumo::testing::StubServer;
namespace srv = pelumo::server::testing;

// Drives the NetManager singleton against a local HTTP server and checks both sides of each
// exchange: what the server received, and what the caller's callback and the error dialog
// reported. NetEnv supplies the platform, its settings and secrets, and the frames that have to be
// pumped before an answer arrives. Trace writes callbacks and dialogs into one list, so their
// relative order is tested too. The dialog handler points into a Trace and must be removed from
// the singleton before that Trace goes away.
const std::vector<std::string> kCommonFields{"deviceTypes", "appNames",       "app_pkg_name",
                                             "versions",    "client_version", "channels",
                                             "deviceImei"};

// What the client reported and showed, in order.
struct Trace {
    std::vector<std::string> events;  // "cb:true", "cb:false", "dialog:<content>"
    // One entry per dialog shown, in order. Calling an entry is the same as the user pressing
    // confirm, which is how the retry tests send the request again.
    std::vector<std::function<void()>> confirms;

    // The returned callback captures this Trace by address, so the Trace must stay in place until
    // the last answer has arrived.
    HotCallback<bool> callback() {
        return [this](bool ok) { events.push_back(ok ? "cb:true" : "cb:false"); };
    }
    void attach() {
        NetManager::instance()->SetDialog(
            [this](const std::string& title, const std::string& content, HotCallback<> confirm) {
                // The client passes an empty title for its network dialogs; the whole message is
                // in the content.
                EXPECT_EQ(title, "");
                events.push_back("dialog:" + content);
                confirms.push_back(confirm);
            });
    }
};

class NetManagerStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = pelumo::LogCapture::attach();
        trace.attach();
    }
    // The handler set in SetUp captures `trace`, which is destroyed after this, so the manager
    // must let go of it here.
    void TearDown() override { NetManager::instance()->SetDialog({}); }
    NetManager& net() { return *NetManager::instance(); }
    // Pumps until at least this many events are recorded and returns false if they do not come.
    // Surplus events do not fail here; the tests catch them by comparing the list or its size.
    bool settle(std::size_t events) {
        return env.pump([&] { return trace.events.size() >= events; });
    }

    // Declared before `env`, which needs the stub's URL when it is constructed.
    StubServer stub{StubServer::Posts::Canned};
    NetEnv env{stub.url()};
    std::shared_ptr<pelumo::LogCapture> log;
    Trace trace;
};

TEST_F(NetManagerStubTest, PhoneNumbersThatAreNotElevenCharactersSendNothing) {
    // Lengths 0, 10 and 12: empty, one short and one too long.
    for (const std::string phone : {"", "1380000000", "138000000001"}) {
        net().SendGateVcode(phone, trace.callback());
        env.run(20);
    }
    EXPECT_TRUE(stub.seen().empty());
    // A refused number gets no answer at all, not even false; the log line is the only sign of it.
    EXPECT_TRUE(trace.events.empty());
    EXPECT_EQ(log->count("wrong request phone num"), 3u);
}

TEST_F(NetManagerStubTest, CommonFieldsFollowTheRequestFields) {
    stub.reply("/user/anon/getVerificationCode", 200, R"({"result":1})");
    net().SendGateVcode("13800000000", trace.callback());
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(trace.events, std::vector<std::string>{"cb:true"});
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].content_type, "application/x-www-form-urlencoded");
    std::vector<std::string> expected{"phone"};
    expected.insert(expected.end(), kCommonFields.begin(), kCommonFields.end());
    // Compares whole lists, so both the set of fields and their order are fixed: the request's own
    // field first, then the common ones.
    EXPECT_EQ(pelumo::testing::form_names(seen[0].body), expected);
    const std::string& body = seen[0].body;
    EXPECT_EQ(pelumo::testing::form_value(body, "deviceTypes"), "android");
    EXPECT_EQ(pelumo::testing::form_value(body, "appNames"), "com.pelumo.reader");
    EXPECT_EQ(pelumo::testing::form_value(body, "app_pkg_name"), "com.pelumo.reader");
    EXPECT_EQ(pelumo::testing::form_value(body, "versions"), "0");  // "1.0.0" after its last "."
    EXPECT_EQ(pelumo::testing::form_value(body, "channels"), "wyx");
    EXPECT_EQ(pelumo::testing::form_value(body, "deviceImei"), env.platform().device().device_id());
}

// One reply to one request: what the caller hears and whether the dialog shows.
struct ReplyCase {
    const char* name;
    const char* path;
    int http;
    const char* body;
    // The exact expected sequence, since dialog and callback do not come in the same order for
    // every request.
    std::vector<std::string> events;
    // Left empty, the case makes no demand on the log.
    const char* logged = "";
};

class NetManagerReplyTest : public NetManagerStubTest,
                            public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NetManagerReplyTest, ReportsTheReply) {
    const ReplyCase& c = GetParam();
    stub.reply(c.path, c.http, c.body);
    // A std::string makes the comparisons below compare text; on the bare const char* they would
    // compare addresses.
    const std::string path = c.path;
    if (path == "/api/v1/gatelogin")
        net().LoginWithGateCode("13800000000", "123456", trace.callback());
    else if (path == "/api/v1/login")
        net().LoginWithToken("t", trace.callback());
    else if (path == "/user/anon/getVerificationCode")
        net().SendGateVcode("13800000000", trace.callback());
    else if (path == "/api/v1/getuserrecord")
        net().GetUserRecords(1, trace.callback());
    else
        net().UpdateClassRecord({}, trace.callback());
    ASSERT_TRUE(settle(c.events.size()));
    // Runs a few more frames after the expected events, so that a late second callback or dialog
    // would still break the comparison.
    env.run(5);
    EXPECT_EQ(trace.events, c.events);
    if (*c.logged) {
        EXPECT_TRUE(log->contains(c.logged));
    }
}

// The content is the message with the status code, then "text:" with the reply body, then "error:"
// with the error description. For status 500 and body "boom" that gives this string.
const std::string kDialog500 = "dialog:网络异常或服务器异常错误代码：500text:boomerror:HTTP 500";

// A refusal inside an HTTP 200 reply reports false without a dialog; an HTTP 500 also shows one.
// Token sign-in reports false before its dialog, while the other requests show the dialog first.
// The last argument names each test after its case, and GoogleTest requires those names to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Replies, NetManagerReplyTest,
    ::testing::Values(
        ReplyCase{"CodeSignInEmptyData",
                  "/api/v1/gatelogin",
                  200,
                  R"({"status":200,"message":"","data":""})",
                  {"cb:true"}},
        ReplyCase{"CodeSignInRefused",
                  "/api/v1/gatelogin",
                  200,
                  R"({"status":401,"message":"wrong code","data":""})",
                  {"cb:false"}},
        ReplyCase{"CodeSignInHttp500", "/api/v1/gatelogin", 500, "boom", {kDialog500, "cb:false"}},
        ReplyCase{"TokenSignInHttp500", "/api/v1/login", 500, "boom", {"cb:false", kDialog500}},
        ReplyCase{"TokenSignIn401", "/api/v1/login", 200, R"({"status":401})", {"cb:false"}},
        ReplyCase{"TokenSignInNotJson", "/api/v1/login", 200, "<html>", {"cb:false"}},
        ReplyCase{"GatewayMinusOne",
                  "/user/anon/getVerificationCode",
                  200,
                  R"({"result":-1,"description":"x"})",
                  {"cb:false"},
                  "网络接口返回异常，处理！！"},
        ReplyCase{"GatewayUnparsable",
                  "/user/anon/getVerificationCode",
                  200,
                  "{",
                  {"cb:false"},
                  "GetResponse Exception"},
        ReplyCase{"CodeRequestHttp500",
                  "/user/anon/getVerificationCode",
                  500,
                  "boom",
                  {kDialog500, "cb:false"}},
        ReplyCase{"RecordsHttp500", "/api/v1/getuserrecord", 500, "boom", {kDialog500, "cb:false"}},
        ReplyCase{
            "UploadRefused", "/api/v1/updateclassrecord", 200, R"({"status":403})", {"cb:false"}},
        ReplyCase{
            "UploadHttp500", "/api/v1/updateclassrecord", 500, "boom", {kDialog500, "cb:false"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetManagerStubTest, CodeSignInStoresTheIdentityAndKeepsTokensOutOfPlainSettingsAndLog) {
    // "data" is a string that itself holds JSON, so the client has to parse twice. The numeric uid
    // 4711 must come back from UserID() as the text "4711".
    stub.reply(
        "/api/v1/gatelogin", 200,
        R"({"status":200,"message":"","data":"{\"token\":\"LOGIC-SECRET-1\",)"
        R"(\"gatersp\":{\"uid\":4711,\"phone\":\"13800000000\",\"token\":\"GATE-SECRET-2\"}}"})");
    net().LoginWithGateCode("13800000000", "123456", trace.callback());
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(trace.events, std::vector<std::string>{"cb:true"});
    EXPECT_EQ(net().Token(), "LOGIC-SECRET-1");
    EXPECT_EQ(net().GateToken(), "GATE-SECRET-2");
    EXPECT_EQ(net().UserID(), "4711");
    EXPECT_EQ(net().UserPhone(), "13800000000");
    // Makes sure the reply was logged at all; otherwise the search for tokens below would pass on
    // a log that has nothing to show.
    EXPECT_TRUE(log->contains("Net Res:"));
    for (const std::string& line : log->messages()) {
        EXPECT_EQ(line.find("LOGIC-SECRET-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("GATE-SECRET-2"), std::string::npos) << line;
    }
    const std::string settings = pelumo::testing::read_text(env.platform().settings().file());
    // The phone number does belong in the plain settings. Finding it proves that the file was
    // written, which gives the next check its meaning.
    EXPECT_NE(settings.find("13800000000"), std::string::npos);
    EXPECT_EQ(settings.find("SECRET"), std::string::npos);
    // The secrets file must not hold the tokens as readable text either.
    EXPECT_EQ(pelumo::testing::read_text(env.data() / "secrets.bin").find("SECRET"),
              std::string::npos);
}

TEST_F(NetManagerStubTest, EmptyValuesDeleteAndTokensFoundInPlainSettingsMove) {
    auto& settings = env.platform().settings();
    // Puts both tokens where the client must still find them although it now keeps tokens in the
    // secret store.
    settings.set_string("logic_Token", "OLD-PLAIN");
    settings.set_string(net().GateTokenKey(), "OLD-GATE");
    settings.save();
    // Reading is what moves a token: the getter returns the old value, stores it as a secret and
    // removes the plain entry. The checks below depend on both getters having run.
    EXPECT_EQ(net().Token(), "OLD-PLAIN");
    EXPECT_EQ(net().GateToken(), "OLD-GATE");
    EXPECT_FALSE(settings.has("logic_Token"));
    // Reads the file from disk, so the removal must have been saved and not just made in memory.
    // The prefix covers both tokens.
    EXPECT_EQ(pelumo::testing::read_text(settings.file()).find("OLD-"), std::string::npos);
    EXPECT_TRUE(env.platform().secrets().has("logic_Token"));

    // Setting an empty string removes the entry instead of storing an empty value, so has() turns
    // false.
    net().Token("");
    net().UserPhone("13800000000");
    net().UserPhone("");
    EXPECT_EQ(net().Token(), "");
    EXPECT_FALSE(env.platform().secrets().has("logic_Token"));
    EXPECT_FALSE(settings.has("Tolvix_Phone"));
    // Deleting one token leaves the other alone.
    EXPECT_EQ(net().GateToken(), "OLD-GATE");
}

TEST_F(NetManagerStubTest, StartUpCheckKeepsTokensAfterTransportFailureAndRetriesFromTheDialog) {
    net().GateToken("GATE-KEEP");
    net().UserID("4711");
    // Two replies for one path are served in the order they were added: the first request gets
    // 503, the retry gets 200.
    stub.reply("/user/getUserInfo", 503, "down");
    stub.reply("/user/getUserInfo", 200, R"({"result":1,"info":{"sex":0}})");
    net().GetGateUserInfo(trace.callback());
    ASSERT_TRUE(settle(1));
    env.run(5);
    // The callback stays open while the dialog is up, because the caller's answer is to come from
    // the retry.
    ASSERT_EQ(trace.events.size(), 1u);  // the dialog, no answer
    // Compares only the start, up to the status code; the reply text and error follow it.
    EXPECT_EQ(trace.events[0].rfind("dialog:网络异常或服务器异常错误代码：503", 0), 0u);
    EXPECT_EQ(net().GateToken(), "GATE-KEEP");
    // Confirming sends the same request again with the original callback, so the second event is
    // that caller's "cb:true".
    trace.confirms.at(0)();
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(trace.events[1], "cb:true");
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(pelumo::testing::form_value(seen[1].body, "token"), "GATE-KEEP");
    EXPECT_FALSE(log->contains("GATE-KEEP"));
}

TEST_F(NetManagerStubTest, TokenSignInOfTheStartUpCheckRetriesInsteadOfFailing) {
    stub.reply("/api/v1/login", 500, "boom");
    stub.reply("/api/v1/login", 200,
               R"({"status":200,"data":"{\"UserID\":\"9\",\"Phone\":\"p\"}"})");
    // The third argument selects the start-up behaviour. Without it the same HTTP 500 gives
    // "cb:false" and then the dialog, as in the TokenSignInHttp500 case; with it only the dialog
    // appears and the callback waits for the retry.
    net().LoginWithToken("LOGIC-T", trace.callback(), true);
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(trace.events, std::vector<std::string>{kDialog500});
    trace.confirms.at(0)();
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(trace.events[1], "cb:true");
    EXPECT_EQ(net().UserID(), "9");
    EXPECT_EQ(net().UserPhone(), "p");
    // Index 1 is the retry, which carries the same token again. This endpoint takes a JSON body
    // without the common form fields.
    EXPECT_EQ(stub.seen().at(1).body, R"({"token":"LOGIC-T"})");
}

TEST_F(NetManagerStubTest, UploadCarriesThePhoneAsUserIdAndTheBearerToken) {
    // Phone and user id are set to different values so that the body shows which of them was sent.
    net().UserPhone("13900000000");
    net().UserID("4711");
    net().Token("LOGIC-BEARER");
    stub.reply("/api/v1/updateclassrecord", 200, R"({"status":200})");
    Hotfix::Data::ClassRecord_Net record;
    // Must not reach the server: the client overwrites it with the stored phone number.
    record.UserID = "somebody else";
    record.ClassID = 2;
    record.StudyStatus = 2;
    record.StudyCount = 3;
    record.ChaptersJsonStr = "[]";
    net().UpdateClassRecord(record, trace.callback());
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(trace.events, std::vector<std::string>{"cb:true"});
    const auto seen = stub.seen().at(0);
    EXPECT_EQ(seen.content_type, "application/json");
    EXPECT_EQ(seen.authorization, "Bearer LOGIC-BEARER");
    // An exact text match, so field order counts as well, and the chapters stay a JSON string
    // instead of becoming a nested array.
    EXPECT_EQ(
        seen.body,
        R"({"UserID":"13900000000","ClassID":2,"StudyStatus":2,"StudyCount":3,"ChaptersJsonStr":"[]"})");
    EXPECT_FALSE(log->contains("LOGIC-BEARER"));
}

TEST(NetManagerNoServer, NetworkErrorShowsTheDialogAndReportsFalse) {
    pelumo::testing::RefusingPort nothing;  // bound for the whole test, never listening
    NetEnv env(nothing.url(""));
    Trace trace;
    trace.attach();
    NetManager::instance()->SendGateVcode("13800000000", trace.callback());
    NetManager::instance()->UpdateClassRecord({}, trace.callback());
    // Two requests with two events each, a dialog and a callback.
    ASSERT_TRUE(env.pump([&] { return trace.events.size() >= 4; }));
    NetManager::instance()->SetDialog({});
    // With no HTTP reply the status is 0 and the text part is empty, so "error:" follows "text:"
    // directly.
    EXPECT_EQ(trace.events[0].rfind("dialog:网络异常或服务器异常错误代码：0text:error:", 0), 0u);
    EXPECT_EQ(trace.events[1], "cb:false");
    EXPECT_EQ(trace.events[3], "cb:false");
}

TEST(NetManagerConfig, GatewayTokenKeyFollowsThePackageIdentifier) {
    // No request is sent here; only values derived from the configuration are read. The key is the
    // package identifier plus "_token", the version is the part after the last dot, so "2.3.17"
    // gives "17", and both URL heads gain a closing slash.
    NetEnv named("http://127.0.0.1:1", R"({"package_id":"org.example.app","version":"2.3.17"})");
    EXPECT_EQ(NetManager::instance()->GateTokenKey(), "org.example.app_token");
    EXPECT_EQ(NetManager::instance()->Version(), "17");
    EXPECT_EQ(Hotfix::Net::NetHelper::GetGateURLHead(), "http://127.0.0.1:1/");
    EXPECT_EQ(Hotfix::Net::NetHelper::GetURLHead(), "http://127.0.0.1:1/");
}

// The real reference server, through a recording stub in front of it.
class NetManagerReferenceTest : public ::testing::Test {
protected:
    // Declaration order matters: the server takes its options from the fixture and its time from
    // the clock, and the client environment needs the stub's URL.
    srv::Fixture fixture;
    srv::FakeClock clock;
    srv::LiveServer server{fixture.options(), clock.clock()};
    StubServer stub{StubServer::Posts::Canned};
    NetEnv env{stub.url()};
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
    NetManager& net = *NetManager::instance();
};

TEST_F(NetManagerReferenceTest, SignsInConfirmsReadsAndUploadsWithoutLoggingTokens) {
    // From here on the stub passes requests to the real server and still records them, so seen()
    // shows exactly what the client sent.
    stub.forward_to(server.port());
    Trace trace;
    trace.attach();
    const std::string phone = "13812345678";
    net.SendGateVcode(phone, trace.callback());
    ASSERT_TRUE(env.pump([&] { return trace.events.size() == 1; }));
    ASSERT_EQ(trace.events[0], "cb:true");
    // What the reference server was sent: "phone", then the seven common fields in order.
    std::vector<std::string> expected{"phone"};
    expected.insert(expected.end(), kCommonFields.begin(), kCommonFields.end());
    EXPECT_EQ(pelumo::testing::form_names(stub.seen().at(0).body), expected);

    auto client = server.client();
    // The server's development route hands out the code it last issued for this phone, which
    // stands in for reading the text message.
    auto code = client.Get("/dev/last-code?phone=" + phone);
    ASSERT_TRUE(code && code->status == 200);
    net.LoginWithGateCode(phone, code->body, trace.callback());
    ASSERT_TRUE(env.pump([&] { return trace.events.size() == 2; }));
    ASSERT_EQ(trace.events[1], "cb:true");
    // Copies the tokens the server issued, to be used for the later requests and as the search
    // text for the log and settings checks.
    const std::string gate = net.GateToken(), logic = net.Token();
    ASSERT_FALSE(gate.empty());
    ASSERT_FALSE(logic.empty());
    EXPECT_EQ(net.UserPhone(), phone);
    EXPECT_FALSE(net.UserID().empty());

    // Four requests are started without waiting in between. With the two events already recorded
    // that makes six, and since all must be "cb:true" their order of arrival does not matter.
    net.GetGateUserInfo(trace.callback());
    net.LoginWithToken(logic, trace.callback());
    net.GetUserRecords(1, trace.callback());
    Hotfix::Data::ClassRecord_Net record;
    record.ClassID = 1;
    record.StudyStatus = 2;
    record.StudyCount = 1;
    record.ChaptersJsonStr = R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0}])";
    net.UpdateClassRecord(record, trace.callback());
    ASSERT_TRUE(env.pump([&] { return trace.events.size() == 6; }));
    NetManager::instance()->SetDialog({});
    EXPECT_EQ(trace.events, std::vector<std::string>(6, "cb:true"));

    // The server stored the upload for this user.
    srv::Session session{std::stoll(net.UserID()), phone, gate, logic};
    const auto records = srv::records_of(client, session);
    ASSERT_TRUE(records.is_array());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0]["StudyStatus"], 2);

    // Repeats the search with tokens made by the real server and after all request kinds have run,
    // so each of their log lines is covered.
    for (const std::string& line : log->messages()) {
        EXPECT_EQ(line.find(gate), std::string::npos) << line;
        EXPECT_EQ(line.find(logic), std::string::npos) << line;
    }
    const std::string settings = pelumo::testing::read_text(env.platform().settings().file());
    EXPECT_EQ(settings.find(gate), std::string::npos);
    EXPECT_EQ(settings.find(logic), std::string::npos);
}

}  // namespace
