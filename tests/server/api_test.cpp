// The gateway's and the logic server's routes over HTTP, on a server in this process whose clock
// the tests move: envelopes of success and failure, the code rules, tokens, class records, bad
// input and many clients at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "engine/core/log.h"
#include "harness.h"

namespace pelumo::server::testing {
namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Both numbers pass the server's phone check. They belong to different users, so tests use the
// second as the stranger or as a number with no tries and no wait behind it.
const std::string kPhone = "13800138000";
const std::string kOther = "15912345678";

// Adds the device and app fields a form carries besides its own. The parameter is a copy, so the
// caller's set is left alone.
httplib::Params with_common(httplib::Params fields) {
    const std::vector<std::pair<std::string, std::string>> common = {
        {"deviceTypes", "android"},
        {"appNames", "com.example.read"},
        {"app_pkg_name", "com.example.read"},
        {"versions", "3"},
        {"client_version", "3"},
        {"channels", "zeze"},
        {"deviceImei", "imei-1"}};
    // httplib::Params is a multimap, so emplace adds a second entry when a key is already there
    // instead of replacing it. Callers should not pass one of these keys themselves.
    for (const auto& [k, v] : common) {
        fields.emplace(k, v);
    }
    return fields;
}

// Builds an upload body without checking it, so tests can pass a class or user the server must
// refuse. The chapters go in as one JSON string, not as a nested array, which lets a test compare
// them character for character after a round trip.
ordered record(const std::string& user, int class_id, int status, int count,
               const std::string& chapters) {
    ordered r;
    r["UserID"] = user;
    r["ClassID"] = class_id;
    r["StudyStatus"] = status;
    r["StudyCount"] = count;
    r["ChaptersJsonStr"] = chapters;
    return r;
}

// Each test gets its own Fixture, clock and running server, so codes, users and records of one
// test are not seen by another. Time moves for the server when a test advances clock_, which makes
// the limits exact to the millisecond.
class ServerApi : public ::testing::Test {
protected:
    ServerApi() : server_(fixture_.options(), clock_.clock()), client_(server_.client()) {}

    // Returns the gateway's envelope, where result is 1 for success and 0 for refusal. The code
    // itself is not in it; tests fetch that with last_code.
    json send_code(const std::string& phone) {
        return body_json(
            client_.Post("/user/anon/getVerificationCode", with_common({{"phone", phone}})));
    }
    // Gives an empty string both when there is no response and when the status is not 200, so
    // comparing with "" means that no code could be read for the number.
    std::string last_code(const std::string& phone) {
        auto res = client_.Get("/dev/last-code?phone=" + phone);
        return res && res->status == 200 ? res->body : "";
    }
    // The data field of the reply is a string that holds JSON, so a caller has to parse it a
    // second time. On a refusal it is the empty string, which does not parse.
    json login_with(const std::string& phone, const std::string& code) {
        return body_json(client_.Post("/api/v1/gatelogin",
                                      with_common({{"phone", phone}, {"verificationCode", code}})));
    }
    // Takes the body as raw text rather than a json value, so that tests can also send text that
    // is not JSON.
    json post_json(const std::string& path, const std::string& body) {
        return body_json(client_.Post(path, body, "application/json"));
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The log capture is attached before the server exists, and server_ takes its options
    // from fixture_ and its time from clock_, so both must come before it and outlive it. client_
    // is made from server_ and goes last.
    std::shared_ptr<LogCapture> log_ = LogCapture::attach();
    Fixture fixture_;
    FakeClock clock_;
    LiveServer server_;
    httplib::Client client_;
};

TEST_F(ServerApi, CodeRequestAnswersTheGatewayEnvelope) {
    auto reply = send_code(kPhone);
    EXPECT_EQ(reply["result"], 1);
    EXPECT_TRUE(reply["description"].is_string());
    // The clock has not been advanced here, so the answer must carry its starting time, in
    // milliseconds.
    EXPECT_EQ(reply["systemTime"], 1'700'000'000'000);
    auto code = last_code(kPhone);
    // An assertion, not an expectation: with an empty code the log check below would match on the
    // text before the code alone.
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(log_->contains("development code for " + kPhone + ": " + code));
}

TEST_F(ServerApi, CodeRequestRefusesNumbersOutsideTheAppsRule) {
    // One case per way to fail: empty, ten digits, twelve digits, a second digit of 2, a space and
    // a letter inside eleven characters, and SQL text. 12800138000 differs from the accepted
    // kPhone in its second digit alone, so a check of length and digits would not be enough.
    for (std::string phone : {"", "1380013800", "138001380001", "12800138000", "138 0013800",
                              "1380013800a", "1'; DROP TABLE codes;--"}) {
        auto reply = send_code(phone);
        EXPECT_EQ(reply["result"], 0) << phone;
        EXPECT_EQ(last_code(phone), "") << phone;
    }
    // An absent phone field takes another path than an empty one, and must end in the same
    // refusal.
    auto missing = body_json(client_.Post("/user/anon/getVerificationCode", with_common({})));
    EXPECT_EQ(missing["result"], 0);
}

TEST_F(ServerApi, SecondCodeWithinAMinuteIsRefusedAndTheFirstStaysValid) {
    ASSERT_EQ(send_code(kPhone)["result"], 1);
    auto first = last_code(kPhone);
    // The wait is tested on both sides of its edge: at 59,000 ms a new request is refused, and one
    // second later, at exactly 60,000 ms, it is accepted.
    clock_.advance_ms(59'000);
    EXPECT_EQ(send_code(kPhone)["result"], 0);
    EXPECT_EQ(last_code(kPhone), first);
    clock_.advance_ms(1'000);
    ASSERT_EQ(send_code(kPhone)["result"], 1);
    auto second = last_code(kPhone);
    // Two codes can turn out equal by chance. Then the first one would rightly sign in and use up
    // the code, and the last check of this test would fail, so the comparison is skipped.
    if (second != first) {
        EXPECT_EQ(login_with(kPhone, first)["status"], 401) << "a replaced code still works";
    }
    // The refused attempt above counts as one try against the new code, which must still work
    // after it.
    EXPECT_EQ(login_with(kPhone, second)["status"], 200);
}

TEST_F(ServerApi, CodeSignInGivesBothTokensOnceOnly) {
    ASSERT_EQ(send_code(kPhone)["result"], 1);
    auto code = last_code(kPhone);
    auto reply = login_with(kPhone, code);
    ASSERT_EQ(reply["status"], 200) << reply.dump();
    // The outer reply was parsed already; its data field is text and needs a parse of its own. The
    // gateway's token sits inside gatersp, the logic server's beside it.
    auto data = json::parse(reply["data"].get<std::string>());
    EXPECT_EQ(data["gatersp"]["phone"], kPhone);
    EXPECT_TRUE(data["gatersp"]["uid"].is_number_integer());
    auto gate = data["gatersp"]["token"].get<std::string>();
    auto logic = data["token"].get<std::string>();
    EXPECT_EQ(gate.size(), 64u);
    EXPECT_EQ(logic.size(), 64u);
    // The two tokens must differ because each side accepts its own kind and refuses the other, as
    // later tests check.
    EXPECT_NE(gate, logic);
    // The clock has not moved, so the code is still fresh; the refusal can come only from its
    // having been used.
    auto again = login_with(kPhone, code);
    EXPECT_EQ(again["status"], 401);
    EXPECT_EQ(again["data"], "");
    // The same number signs in as the same user next time.
    clock_.advance_ms(60'000);
    // A full minute has passed since the first request, so the wait between codes for one number
    // cannot refuse this one.
    ASSERT_EQ(send_code(kPhone)["result"], 1);
    auto next = json::parse(login_with(kPhone, last_code(kPhone))["data"].get<std::string>());
    EXPECT_EQ(next["gatersp"]["uid"], data["gatersp"]["uid"]);
}

TEST_F(ServerApi, WrongExpiredAndExhaustedCodesAreRefused) {
    EXPECT_EQ(login_with(kPhone, "123456")["status"], 401) << "no code requested";
    ASSERT_EQ(send_code(kPhone)["result"], 1);
    auto code = last_code(kPhone);
    // Picks a code that is sure to be wrong: 000000, or 000001 in the case where the real code
    // happens to be 000000.
    std::string wrong = code == "000000" ? "000001" : "000000";
    EXPECT_EQ(login_with(kPhone, wrong)["status"], 401);
    // Lands exactly on five minutes, which must already count as expired. The right code is sent
    // afterwards, so its age is what gets it refused.
    clock_.advance_ms(5 * 60 * 1000);
    auto expired = login_with(kPhone, code);
    EXPECT_EQ(expired["status"], 401);
    // The status is 401 for a wrong code as well, so the message is searched for the Chinese word
    // for expired to tell the two apart.
    EXPECT_NE(expired["message"].get<std::string>().find("过期"), std::string::npos);

    // The second number starts with no failed tries, so the wrong code sent for the first one does
    // not disturb the count below.
    ASSERT_EQ(send_code(kOther)["result"], 1);
    auto other = last_code(kOther);
    std::string bad = other == "999999" ? "999998" : "999999";
    // Five wrong codes are answered 401 one by one. The clock stands still meanwhile, so the 429
    // that follows comes from the number of tries and not from age.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login_with(kOther, bad)["status"], 401) << "try " << i + 1;
    }
    EXPECT_EQ(login_with(kOther, other)["status"], 429) << "a sixth try with the right code";
    // Even text that could not be a code gets 429, so the limit on tries is applied before the
    // code is compared.
    EXPECT_EQ(login_with(kOther, "x")["status"], 429);
}

TEST_F(ServerApi, CodeSignInRefusesMissingFieldsAndBadNumbers) {
    EXPECT_EQ(
        body_json(client_.Post("/api/v1/gatelogin", with_common({{"phone", kPhone}})))["status"],
        400);
    EXPECT_EQ(login_with("2380013800", "123456")["status"], 400);
    // This route reads form fields. The same names in a JSON body count as missing, hence 400 and
    // not the 401 of a wrong code.
    auto as_json =
        post_json("/api/v1/gatelogin", R"({"phone":"13800138000","verificationCode":"1"})");
    EXPECT_EQ(as_json["status"], 400);
}

TEST_F(ServerApi, TokenSignInAnswersOnlyTheLogicToken) {
    auto session = sign_in(client_, kPhone);
    auto reply = post_json("/api/v1/login", json{{"token", session.logic_token}}.dump());
    ASSERT_EQ(reply["status"], 200) << reply.dump();
    auto data = json::parse(reply["data"].get<std::string>());
    // Here the user id is a string, while the gateway's uid is a number, so the session's uid is
    // converted before the comparison.
    EXPECT_EQ(data["UserID"], std::to_string(session.uid));
    EXPECT_EQ(data["Phone"], kPhone);

    // As long as a real token, so a check of the length alone would let it through; it has to fail
    // because no session has it.
    std::string forged(64, 'a');
    for (const auto& token :
         {session.gate_token, forged, std::string(""), std::string("' OR 1=1 --")}) {
        // Each of these bodies is valid JSON with a string token, even the empty one, so the
        // request is understood and the answer is 401 with no data.
        auto refused = post_json("/api/v1/login", json{{"token", token}}.dump());
        EXPECT_EQ(refused["status"], 401) << token;
        EXPECT_EQ(refused["data"], "");
    }
    // In contrast, a body that is not a JSON object with a string under token is answered 400,
    // whether it is empty, broken, an array, or has the wrong type or key.
    for (const char* body : {"", "not json", "[1,2]", R"({"token":5})", R"({"tok":"a"})"}) {
        EXPECT_EQ(post_json("/api/v1/login", body)["status"], 400) << body;
    }
}

TEST_F(ServerApi, GatewayUserInfoAnswersOnlyItsOwnUser) {
    auto a = sign_in(client_, kPhone);
    auto b = sign_in(client_, kOther);
    // Takes the uid as text so that values which are not numbers can be sent too.
    auto ask = [&](const std::string& uid, const std::string& token) {
        return body_json(
            client_.Post("/user/getUserInfo", with_common({{"uid", uid}, {"token", token}})));
    };
    auto ok = ask(std::to_string(a.uid), a.gate_token);
    EXPECT_EQ(ok["result"], 1);
    EXPECT_TRUE(ok["info"]["sex"].is_number_integer());
    EXPECT_TRUE(ok["info"]["alias"].is_string());
    EXPECT_TRUE(ok["info"]["age"].is_number_integer());
    EXPECT_TRUE(ok["info"]["headThumb"].is_string());
    // From here on each call changes one thing about the good request above, either the token or
    // the uid. The gateway answers result 0 for each of them and does not say which part was
    // wrong.
    EXPECT_EQ(ask(std::to_string(a.uid), b.gate_token)["result"], 0) << "foreign token";
    EXPECT_EQ(ask(std::to_string(a.uid), a.logic_token)["result"], 0) << "logic token";
    EXPECT_EQ(ask(std::to_string(a.uid), std::string(64, '0'))["result"], 0) << "forged";
    EXPECT_EQ(ask("1 OR 1=1", a.gate_token)["result"], 0);
    EXPECT_EQ(ask("", a.gate_token)["result"], 0);
}

TEST_F(ServerApi, RecordListHasOneLockedRecordPerClassForANewUser) {
    auto session = sign_in(client_, kPhone);
    auto list = records_of(client_, session);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    // The list is in class order, so the record of class n is at index n - 1; other tests rely on
    // this when they read list[1] for class 2. The UserID in a record is the phone number, not the
    // numeric uid.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]["ClassID"], i + 1);
        EXPECT_EQ(list[i]["UserID"], kPhone);
        EXPECT_EQ(list[i]["StudyStatus"], 0);
        EXPECT_EQ(list[i]["StudyCount"], 0);
        EXPECT_EQ(list[i]["ChaptersJsonStr"], "[]");
    }
}

TEST_F(ServerApi, ClassRecordIsWrittenAndReadBack) {
    auto session = sign_in(client_, kPhone);
    std::string chapters =
        R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},{"ChType":4,"StarNum":0,"Status":1,"StepIndex":2}])";
    auto stored =
        body_json(post_record(client_, session.logic_token, record(kPhone, 2, 2, 1, chapters)));
    ASSERT_EQ(stored["status"], 200) << stored.dump();
    auto list = records_of(client_, session);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["ClassID"], 2);
    EXPECT_EQ(list[1]["StudyStatus"], 2);
    EXPECT_EQ(list[1]["StudyCount"], 1);
    // Compares the whole text: the server must return what it was sent and may not reorder or
    // reformat the JSON inside.
    EXPECT_EQ(list[1]["ChaptersJsonStr"], chapters);
    // The neighbouring class keeps its initial status, so the write touched one record and not the
    // user's whole list.
    EXPECT_EQ(list[0]["StudyStatus"], 0);
    // A later upload of the same class replaces it.
    ASSERT_EQ(body_json(post_record(client_, session.logic_token,
                                    record(kPhone, 2, 3, 2, "[]")))["status"],
              200);
    // StudyStatus went from 2 to 3 on the same class; reading it at index 1 again shows that the
    // new record took the old one's place.
    EXPECT_EQ(records_of(client_, session)[1]["StudyStatus"], 3);
}

TEST_F(ServerApi, RecordUpdateNeedsTheOwnersLogicToken) {
    auto a = sign_in(client_, kPhone);
    auto b = sign_in(client_, kOther);
    // The body stays the same and valid while the token changes. A token that is absent, unknown
    // or of the wrong kind gives 401; a real logic token of somebody else gives 403.
    auto r = record(kPhone, 1, 2, 1, "[]");
    EXPECT_EQ(body_json(post_record(client_, "", r))["status"], 401) << "no token";
    EXPECT_EQ(body_json(post_record(client_, std::string(64, 'f'), r))["status"], 401);
    EXPECT_EQ(body_json(post_record(client_, a.gate_token, r))["status"], 401) << "gate token";
    EXPECT_EQ(body_json(post_record(client_, b.logic_token, r))["status"], 403) << "foreign";
    // Class 1 would show status 2 here if one of the four refused uploads had been written.
    EXPECT_EQ(records_of(client_, a)[0]["StudyStatus"], 0) << "nothing was stored";
    // The token and the form of the body are good, so the request gets as far as the class lookup,
    // and 99 fails there with 404 instead of 400.
    EXPECT_EQ(
        body_json(post_record(client_, a.logic_token, record(kPhone, 99, 2, 1, "[]")))["status"],
        404)
        << "class not in the table";
}

TEST_F(ServerApi, RecordUpdateRefusesMalformedBodies) {
    auto a = sign_in(client_, kPhone);
    auto good = record(kPhone, 1, 2, 1, "[]");
    std::vector<ordered> bad;
    // Makes two bad bodies for each of the five keys, one without the key and one with a value of
    // the wrong type. With the two number cases below that gives twelve bodies.
    for (const char* key : {"UserID", "ClassID", "StudyStatus", "StudyCount", "ChaptersJsonStr"}) {
        auto missing = good;
        missing.erase(key);
        bad.push_back(missing);
        auto wrong = good;
        // The two text fields get the number 12 and the three number fields get the string "1", so
        // a server that converts between the types would be caught.
        wrong[key] = std::string(key) == "UserID" || std::string(key) == "ChaptersJsonStr"
                         ? ordered(12)
                         : ordered("1");
        bad.push_back(wrong);
    }
    auto huge = good;
    // 2 to the power of 40 is a valid JSON integer but does not fit in 32 bits. Cut down to 32
    // bits it would become 0, so the range has to be checked before any narrowing.
    huge["ClassID"] = 1LL << 40;
    bad.push_back(huge);
    auto fraction = good;
    // 1.5 is a JSON number but not an integer; it must be refused, not rounded to 1.
    fraction["StudyCount"] = 1.5;
    bad.push_back(fraction);
    for (const auto& body : bad) {
        EXPECT_EQ(body_json(post_record(client_, a.logic_token, body))["status"], 400)
            << body.dump();
    }
    // These texts are not records, so they are posted directly instead of through post_record. The
    // token is valid, so that a 401 cannot hide the answer to the body.
    httplib::Headers auth{{"Authorization", "Bearer " + a.logic_token}};
    for (const char* text : {"", "{", "[]", "\"text\""}) {
        auto res = client_.Post("/api/v1/updateclassrecord", auth, text, "application/json");
        EXPECT_EQ(body_json(res)["status"], 400) << text;
    }
}

TEST_F(ServerApi, RecordListAnswersOnlyItsOwnUser) {
    auto a = sign_in(client_, kPhone);
    auto b = sign_in(client_, kOther);
    auto ask = [&](httplib::Params fields) {
        return body_json(client_.Post("/api/v1/getuserrecord", with_common(std::move(fields))));
    };
    auto uid = std::to_string(a.uid);
    // The gate token is real but belongs to the other user, not to this uid: 403. The next call
    // has a matching uid and token but asks for the other phone's records, which is also 403.
    EXPECT_EQ(
        ask({{"userid", kPhone}, {"uid", uid}, {"token", b.gate_token}, {"typeId", "1"}})["status"],
        403);
    EXPECT_EQ(
        ask({{"userid", kOther}, {"uid", uid}, {"token", a.gate_token}, {"typeId", "1"}})["status"],
        403);
    // A logic token is no gate token at all, so this is 401, not the 403 of a real token used for
    // the wrong user.
    EXPECT_EQ(ask({{"userid", kPhone},
                   {"uid", uid},
                   {"token", a.logic_token},
                   {"typeId", "1"}})["status"],
              401);
    // With the sign-in fields correct, an absent typeId and one that is not a number are both 400.
    EXPECT_EQ(ask({{"userid", kPhone}, {"uid", uid}, {"token", a.gate_token}})["status"], 400);
    EXPECT_EQ(
        ask({{"userid", kPhone}, {"uid", uid}, {"token", a.gate_token}, {"typeId", "x"}})["status"],
        400);
    auto ok = ask({{"userid", kPhone}, {"uid", uid}, {"token", a.gate_token}, {"typeId", "1"}});
    EXPECT_EQ(ok["status"], 200);
    EXPECT_TRUE(json::parse(ok["data"].get<std::string>()).is_array());
}

TEST_F(ServerApi, SqlMetacharactersAreStoredAndReturnedVerbatim) {
    // Quotes, a comment mark, a backslash and the LIKE wildcards % and _, followed by UTF-8 bytes
    // outside ASCII. Code that pasted this into a statement or escaped it twice would change it or
    // fail.
    const std::string nasty = R"('; DROP TABLE class_records; -- " \ % _ ' OR '1'='1 )"
                              "\xe4\xb8\x89\xe5\xad\x97\xe7\xbb\x8f";
    auto a = sign_in(client_, kPhone);
    // In every form field the app sends, next to a valid sign-in.
    auto form = httplib::Params{{"userid", kPhone},
                                {"uid", std::to_string(a.uid)},
                                {"token", a.gate_token},
                                {"typeId", "1"}};
    // The form is filled by hand and not with with_common, which would add a second, ordinary
    // value under each of these keys.
    for (const char* key : {"deviceTypes", "appNames", "app_pkg_name", "versions", "client_version",
                            "channels", "deviceImei"}) {
        form.emplace(key, nasty);
    }
    EXPECT_EQ(body_json(client_.Post("/api/v1/getuserrecord", form))["status"], 200);
    // In the identity fields, where it must be refused rather than interpreted.
    EXPECT_EQ(send_code(nasty)["result"], 0);
    EXPECT_EQ(login_with(kPhone, nasty)["status"], 401);
    EXPECT_EQ(post_json("/api/v1/login", json{{"token", nasty}}.dump())["status"], 401);
    // The token is good and the body is well formed, so the UserID is compared with the token's
    // owner and answered 403, like any other foreign user.
    EXPECT_EQ(
        body_json(post_record(client_, a.logic_token, record(nasty, 1, 2, 1, "[]")))["status"],
        403);
    // In the stored text field, where it must come back unchanged.
    std::string chapters = json::array({{{"ChType", 1}, {"note", nasty}}}).dump() + nasty;
    // The text is a JSON array with the raw string appended, so as a whole it is not valid JSON.
    // It must still be stored, since the server treats the field as plain text.
    ASSERT_EQ(
        body_json(post_record(client_, a.logic_token, record(kPhone, 3, 2, 7, chapters)))["status"],
        200);
    auto list = records_of(client_, a);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]["ChaptersJsonStr"], chapters);
    EXPECT_EQ(list[2]["StudyCount"], 7);
}

TEST_F(ServerApi, BadRequestsGetCleanAnswers) {
    auto unknown = client_.Post("/api/v1/nothing", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // An unknown path is answered in the envelope of its side: status under /api/v1, result under
    // /user. A client can therefore parse the error as it parses any other reply.
    EXPECT_EQ(body_json(unknown)["status"], 404);
    auto gate_unknown = client_.Post("/user/nothing", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(gate_unknown);
    EXPECT_EQ(body_json(gate_unknown)["result"], 0);
    auto wrong_method = client_.Get("/api/v1/login");
    ASSERT_TRUE(wrong_method);
    // The path exists for POST only; a GET is answered as an unknown route, with 404 and not 405.
    EXPECT_EQ(wrong_method->status, 404);

    // One byte over 1 MiB, or 1,048,577 bytes: the smallest body that the limit must refuse.
    std::string big(1024 * 1024 + 1, 'a');
    auto too_big = client_.Post("/api/v1/login", big, "application/json");
    ASSERT_TRUE(too_big);
    EXPECT_EQ(too_big->status, 413);
    EXPECT_EQ(body_json(too_big)["status"], 413);
    // A chunked body has no length to check up front; it is refused before it is read. A small
    // one gets the answer; a huge one may see the connection closed, and the server goes on.
    auto chunked_body = [](std::size_t total) {
        // The inner function captures total by value, because the client calls it after the outer
        // one has returned. The offset says how much was sent so far; 8 MiB goes out as 128 pieces
        // of 64 KiB, and the next call finds the offset at the total and ends the body.
        return [total](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
                sink.done();
                return true;
            }
            std::string piece(std::min<std::size_t>(65536, total - offset), 'c');
            return sink.write(piece.data(), piece.size());
        };
    };
    // The whole small request goes in one write, so the server has read all of it when it
    // answers (a client still writing when the server closes may never see the answer).
    const std::string answer = raw_exchange(
        server_.port(),
        "POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        "a\r\n{\"a\":\"bcd\"}\r\n0\r\n\r\n");
    // rfind with position 0 can match at the start alone, so this checks that the answer begins
    // with the status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"status\":411"), std::string::npos) << answer;
    auto huge = client_.Post("/api/v1/login", chunked_body(8u * 1024 * 1024), "application/json");
    if (huge) {
        EXPECT_EQ(huge->status, 411);
    }
    // With the JSON around it the body has 1,000,012 bytes, a little under 1 MiB. The 401 shows
    // that it was read and parsed and its token looked up, and also that the server still answers
    // after the huge chunked upload.
    std::string fits = json{{"token", std::string(1000 * 1000, 'b')}}.dump();
    EXPECT_EQ(post_json("/api/v1/login", fits)["status"], 401);

    // A form route given JSON, and a JSON route given a form.
    EXPECT_EQ(post_json("/user/anon/getVerificationCode", R"({"phone":"13800138000"})")["result"],
              0);
    // A form body does not parse as JSON, so the JSON route answers 400 even though a token field
    // is in it.
    EXPECT_EQ(body_json(client_.Post("/api/v1/login", httplib::Params{{"token", "a"}}))["status"],
              400);
    // An error answer must not carry the text of an internal exception to the client.
    EXPECT_EQ(unknown->body.find("exception"), std::string::npos);
}

// A form post as one raw request, with the body given.
TEST_F(ServerApi, RequestFramingIsStrict) {
    auto session = sign_in(client_, kPhone);
    std::string records = "userid=" + kPhone + "&uid=" + std::to_string(session.uid) +
                          "&token=" + session.gate_token + "&typeId=1";
    // The first twelve characters of an answer are the version and the status, as in "HTTP/1.1
    // 200".
    auto status_of = [](const std::string& answer) { return answer.substr(0, 12); };
    // A well-formed request, for comparison.
    EXPECT_EQ(
        status_of(raw_exchange(server_.port(), form_request("/api/v1/getuserrecord", records))),
        "HTTP/1.1 200");
    // One set of extra header lines and the status they must cause. Each line in headers has to
    // end in CRLF, because the text goes into the request head as it is.
    struct Case {
        std::string headers;
        const char* status;
        const char* why;
    };
    // The extra length stands beside the one the form request already has. Even two equal lengths
    // are refused, so there is never a choice of which one ends the body.
    const std::vector<Case> cases = {
        {"Content-Length: " + std::to_string(records.size()) + "\r\n", "HTTP/1.1 400",
         "two equal lengths"},
        {"Content-Length: 5\r\n", "HTTP/1.1 400", "two different lengths"},
        {"Content-Length: 5, 5\r\n", "HTTP/1.1 400", "a list of lengths"},
    };
    for (const auto& c : cases) {
        auto answer =
            raw_exchange(server_.port(), form_request("/api/v1/getuserrecord", records, c.headers));
        EXPECT_EQ(status_of(answer), c.status) << c.why << "\n" << answer;
    }
    // Heads past their limits: too many fields, too many bytes. The answer arrives although the
    // server stops reading the head.
    std::string fields;
    for (int i = 0; i < 150; ++i) {
        fields += "X-Field-" + std::to_string(i) + ": v\r\n";
    }
    const std::vector<Case> heads = {
        {fields, "HTTP/1.1 431", "150 header fields"},
        {"X-Big: " + std::string(64 * 1024, 'b') + "\r\n", "HTTP/1.1 431", "a 64 KiB header"},
    };
    for (const auto& c : heads) {
        auto answer =
            raw_exchange(server_.port(), form_request("/api/v1/getuserrecord", records, c.headers));
        EXPECT_EQ(status_of(answer), c.status) << c.why << "\n" << answer;
    }
    // A length may consist of decimal digits only. A lenient parser such as strtoull would accept
    // the signs of "-1" and "+5" and read "0x10" as 0, and so find a different end of the body.
    for (const char* length : {"abc", "-1", "0x10", "+5", ""}) {
        auto answer = raw_exchange(server_.port(),
                                   "POST /api/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                       std::string(length) + "\r\nConnection: close\r\n\r\n{}");
        EXPECT_EQ(status_of(answer), "HTTP/1.1 400") << "Content-Length: " << length;
    }
    // Fields come from the body only, never from the query string of a post.
    auto from_query =
        raw_exchange(server_.port(), form_request("/api/v1/getuserrecord?" + records, ""));
    // The query string holds all four fields with valid values and the body is empty. Had the
    // server merged the two, the answer would be 200.
    EXPECT_NE(from_query.find("\"status\":400"), std::string::npos) << from_query;
    // A form body is good up to the body limit, not a smaller form limit.
    auto padded = records + "&deviceImei=" + std::string(512 * 1024, 'x');
    auto big = raw_exchange(server_.port(), form_request("/api/v1/getuserrecord", padded));
    // Half a MiB of padding stays under the 1 MiB limit. The envelope is checked next to the HTTP
    // status, since it shows whether the fields before the padding were read.
    EXPECT_EQ(status_of(big), "HTTP/1.1 200");
    EXPECT_NE(big.find("\"status\":200"), std::string::npos);
    // A body whose escapes are broken has no fields.
    auto broken =
        raw_exchange(server_.port(), form_request("/api/v1/getuserrecord", records + "&x=%zz"));
    // "%zz" is not a hex escape. The four good fields before it are dropped too, so the request
    // counts as one with missing fields.
    EXPECT_NE(broken.find("\"status\":400"), std::string::npos) << broken;
}

TEST_F(ServerApi, ARecordWithAnIntegerBeyondItsRangeIsRefused) {
    auto session = sign_in(client_, kPhone);
    httplib::Headers auth{{"Authorization", "Bearer " + session.logic_token}};
    // Written as text because record takes an int. The value is 2 to the power of 64 minus 1,
    // which parses as an unsigned integer but turns into -1 when it is cast to a signed one, so it
    // has to be checked before the cast.
    auto body = R"({"UserID":")" + kPhone +
                R"(","ClassID":1,"StudyStatus":18446744073709551615,"StudyCount":1,)"
                R"("ChaptersJsonStr":"[]"})";
    auto res = client_.Post("/api/v1/updateclassrecord", auth, body, "application/json");
    EXPECT_EQ(body_json(res)["status"], 400);
    EXPECT_EQ(records_of(client_, session)[0]["StudyStatus"], 0) << "nothing was stored";
}

TEST_F(ServerApi, OneConnectionAnswersAtMostAHundredRequests) {
    std::string pipelined;
    // All 101 requests go over one connection, and none of them asks for it to be closed, so
    // ending it is the server's decision.
    for (int i = 0; i < 101; ++i) {
        pipelined += "GET /web/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    auto answers = raw_exchange(server_.port(), pipelined);
    std::size_t count = 0;
    for (auto at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1)) {
        ++count;
    }
    // The last request gets no answer. The Connection: close header checked below is what tells a
    // client to send the rest over a new connection.
    EXPECT_EQ(count, 100u);
    EXPECT_NE(answers.find("Connection: close"), std::string::npos);
}

// Not a ServerApi test, because the limits have to be set in the options before the server starts.
// They are small, so that a few requests reach them: three codes per caller in an hour, five for
// the whole server in a minute.
TEST(ServerCodeBudget, CallersAndTheServerHaveABudgetOfCodes) {
    Fixture fixture;
    FakeClock clock;
    auto options = fixture.options();
    options.codes_per_client = 3;
    options.codes_per_minute = 5;
    LiveServer server(options, clock.clock());
    // Connects from the given loopback address, so one machine can play several callers. The
    // phones differ between accepted requests, which keeps the wait per number out of the results.
    auto ask = [&](const std::string& phone, const char* from) {
        auto answer = raw_exchange(
            server.port(), form_request("/user/anon/getVerificationCode", "phone=" + phone), from);
        return answer.find("\"result\":1") != std::string::npos;
    };
    // One caller sends to many numbers: three codes, then no more within the hour.
    EXPECT_TRUE(ask("13900000001", "127.0.0.1"));
    EXPECT_TRUE(ask("13900000002", "127.0.0.1"));
    EXPECT_TRUE(ask("13900000003", "127.0.0.1"));
    EXPECT_FALSE(ask("13900000004", "127.0.0.1"));
    // Another caller still has its own budget, up to the server's five a minute.
    EXPECT_TRUE(ask("13900000005", "127.0.0.2"));
    EXPECT_TRUE(ask("13900000006", "127.0.0.2"));
    EXPECT_FALSE(ask("13900000007", "127.0.0.3")) << "five codes in this minute already";
    // A minute renews the server's count but not the callers' hours, which is why the next two
    // requests end differently.
    clock.advance_ms(60'000);
    EXPECT_TRUE(ask("13900000007", "127.0.0.3"));
    EXPECT_FALSE(ask("13900000008", "127.0.0.1")) << "still within the caller's hour";
    clock.advance_ms(60 * 60 * 1000);
    EXPECT_TRUE(ask("13900000008", "127.0.0.1"));
    // Refused numbers do not use the budget.
    for (int i = 0; i < 5; ++i) {
        // Five refusals are more than the budget of three, so if they counted, the valid request
        // after them would fail.
        EXPECT_FALSE(ask("1234", "127.0.0.4"));
    }
    EXPECT_TRUE(ask("13900000009", "127.0.0.4"));

    // Each caller leaves a counter; a request after its window is over clears it: those of
    // 127.0.0.2 and 127.0.0.3 went with the hour, 127.0.0.1 started a new one.
    auto keys = [&] { return fixture.db.query("SELECT key FROM rate_limits ORDER BY key"); };
    // Reads the table itself, because a leftover counter does not show in any answer. The shared
    // count is under code-all, each caller's under code-ip and its address.
    EXPECT_EQ(keys(),
              (std::vector<std::string>{"code-all", "code-ip:127.0.0.1", "code-ip:127.0.0.4"}));
    clock.advance_ms(60 * 60 * 1000 + 1);
    EXPECT_TRUE(ask("13900000010", "127.0.0.5"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"code-all", "code-ip:127.0.0.5"}));
}

// Behind a load balancer every connection comes from the balancer; only a trusted proxy may
// name the caller, and only the hop it added counts.
TEST(ServerCodeBudget, ForwardedCallersAreBelievedFromTrustedProxiesOnly) {
    auto log = LogCapture::attach();
    Fixture fixture;
    FakeClock clock;
    auto options = fixture.options();
    options.codes_per_client = 2;
    // Zero turns the server-wide limit off; taken as a real limit it would refuse the very first
    // request. The results below then depend on the caller's budget of two alone.
    options.codes_per_minute = 0;
    options.trusted_proxies = {"127.0.0.2", "10.9.0.0/16"};
    LiveServer server(options, clock.clock());
    int phone = 0;
    // Each call uses a new phone, counting up from 13900000111, so the wait per number never
    // causes a refusal. The number has its eleven digits as long as the counter part stays at two.
    auto ask = [&](const char* from, const std::string& forwarded) {
        auto headers = forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n";
        auto answer =
            raw_exchange(server.port(),
                         form_request("/user/anon/getVerificationCode",
                                      "phone=139000001" + std::to_string(10 + ++phone), headers),
                         from);
        return answer.find("\"result\":1") != std::string::npos;
    };
    // Two callers behind the balancer, each with its own budget.
    EXPECT_TRUE(ask("127.0.0.2", "10.0.0.1"));
    EXPECT_TRUE(ask("127.0.0.2", "10.0.0.1"));
    EXPECT_FALSE(ask("127.0.0.2", "10.0.0.1"));
    EXPECT_TRUE(ask("127.0.0.2", "10.0.0.2"));
    // A caller that sends its own header behind the balancer is known by the hop the balancer
    // added, also through a chain of trusted proxies.
    EXPECT_FALSE(ask("127.0.0.2", "10.0.0.77, 10.0.0.1")) << "the client's own entry is ignored";
    EXPECT_FALSE(ask("127.0.0.2", "10.0.0.1, 10.9.1.1")) << "10.9.1.1 is a trusted proxy";
    // A client not behind the balancer cannot pick its address.
    EXPECT_TRUE(ask("127.0.0.5", "10.0.0.3"));
    EXPECT_TRUE(ask("127.0.0.5", "10.0.0.4"));
    EXPECT_FALSE(ask("127.0.0.5", "10.0.0.5")) << "counted as 127.0.0.5 whatever it claims";
    EXPECT_FALSE(ask("127.0.0.5", "")) << "the same budget without the header";
    // The development code book is for loopback callers; a remote caller forwarded by a
    // loopback balancer is still remote.
    auto forwarded_code = raw_exchange(
        server.port(),
        "GET /dev/last-code?phone=13900000111 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "X-Forwarded-For: 10.0.0.1\r\n\r\n",
        "127.0.0.2");
    // The number is the first one asked for above, so it was sent a code; the 403 is about who is
    // asking. The connection comes from loopback, but the caller it forwards does not.
    EXPECT_EQ(forwarded_code.substr(0, 12), "HTTP/1.1 403") << forwarded_code;
    // Flushed first, so that lines still waiting to be written are in the capture before it is
    // searched.
    server.flush_log();
    EXPECT_TRUE(log->contains("from 10.0.0.2")) << "the request log names the forwarded caller";
}

TEST_F(ServerApi, OneClickSignInIsLoggedAndDeclined) {
    auto reply = post_json("/api/v1/onekeylogin", R"({"carrier":"x","opToken":"secret-value"})");
    EXPECT_EQ(reply["status"], 501);
    EXPECT_EQ(reply["data"], "");
    EXPECT_TRUE(log_->contains("one-click sign-in request"));
    // The request must leave a trace in the log, but without the operator token from its body.
    EXPECT_FALSE(log_->contains("secret-value"));
}

TEST_F(ServerApi, TheLogNeverCarriesTokensAndTheRequestLogMasksCodes) {
    // The calls up to the flush have one purpose, to fill the log. They send tokens as a form
    // field and as an Authorization header, and receive them in sign-in answers, so each of these
    // ways is covered.
    auto session = sign_in(client_, kPhone);
    records_of(client_, session);
    post_record(client_, session.logic_token, record(kPhone, 1, 2, 1, "[]"));
    ASSERT_EQ(send_code(kOther)["result"], 1);
    auto code = last_code(kOther);
    login_with(kOther, code);
    server_.flush_log();
    for (const auto& line : log_->messages()) {
        EXPECT_EQ(line.find(session.gate_token), std::string::npos) << line;
        EXPECT_EQ(line.find(session.logic_token), std::string::npos) << line;
        // The development line exists to show a phone and its code, so it is exempt from the
        // checks on those. The token checks above apply to it as well.
        if (line.rfind("development code for", 0) != 0) {
            EXPECT_EQ(line.find(code), std::string::npos) << line;
            EXPECT_EQ(line.find(kPhone), std::string::npos) << line;
            EXPECT_EQ(line.find(kOther), std::string::npos) << line;
        }
    }
    // These three make sure that the loop had something to inspect: the fields were logged, with
    // their values masked. A phone keeps its first three and last four digits, so 15912345678
    // becomes 159****5678.
    EXPECT_TRUE(log_->contains("verificationCode=***"));
    EXPECT_TRUE(log_->contains("token=***"));
    EXPECT_TRUE(log_->contains("phone=159****5678"));
}

TEST_F(ServerApi, EightClientsTimesFiveHundredRequestsAllAnswerCorrectly) {
    constexpr int kClients = 8;
    constexpr int kRequests = 500;
    std::vector<Session> sessions;
    for (int i = 0; i < kClients; ++i) {
        // One digit is appended to ten, which gives 13900000000 to 13900000007. With more than ten
        // clients the numbers would get too long for the phone check.
        sessions.push_back(sign_in(client_, "1390000000" + std::to_string(i)));
    }
    // Threads count their failures here, and the main thread makes the one check after they have
    // ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference, which holds because all threads are joined before the
        // test returns; sessions is complete by now and is only read.
        threads.emplace_back([&, i] {
            auto client = server_.client();
            const auto& s = sessions[static_cast<std::size_t>(i)];
            for (int n = 0; n < kRequests; ++n) {
                // Even rounds upload a record with StudyCount n, odd rounds read it back and
                // expect n - 1, so round 7 must see the 6 of the round before. Each client writes
                // under its own user, so a different value would mean that requests got mixed up.
                if (n % 2 == 0) {
                    // Spreads the clients over the three classes: client 4 writes class 2 and
                    // later looks for it at list index 1.
                    auto r = post_record(client, s.logic_token,
                                         record(s.phone, 1 + i % 3, 2, n, std::to_string(i)));
                    if (!r || r->status != 200 ||
                        r->body.find("\"status\":200") == std::string::npos) {
                        ++wrong;
                    }
                    continue;
                }
                auto res = client.Post("/api/v1/getuserrecord",
                                       httplib::Params{{"userid", s.phone},
                                                       {"uid", std::to_string(s.uid)},
                                                       {"token", s.gate_token},
                                                       {"typeId", "1"}});
                auto reply = res ? json::parse(res->body, nullptr, false) : json();
                auto list = reply.is_object() ? json::parse(reply.value("data", ""), nullptr, false)
                                              : json();
                auto& mine = list.is_array() && list.size() == 3 ? list[i % 3] : list;
                bool ok = reply.value("status", 0) == 200 && mine.is_object() &&
                          mine["UserID"] == s.phone && mine["StudyCount"] == n - 1 &&
                          mine["ChaptersJsonStr"] == std::to_string(i);
                if (!ok) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace pelumo::server::testing
