#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "http_fixture.h"

namespace pelumo::testing {
namespace {

using Outcome_ = HttpOutcome;

TEST_F(HttpTest, EachReplyGivesExactlyOneOutcome) {
    server.http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fine", "text/plain");
    });
    server.http().Get("/created", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content("new", "text/plain");
    });
    server.http().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    server.http().Get(
        "/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server.http().Get("/to-local-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    struct Case {
        const char* path;
        HttpOutcome outcome;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"/ok", Outcome_::Success, 200, "fine"},
        {"/created", Outcome_::Success, 201, "new"},
        {"/missing", Outcome_::HttpError, 404, ""},
        {"/broken", Outcome_::HttpError, 500, "oops"},
        {"/moved", Outcome_::Success, 200, "fine"},           // redirects are followed
        {"/to-local-file", Outcome_::NetworkError, 302, ""},  // but never into local files
    };
    for (const auto& c : cases) {
        Outcome o;
        client().get(server.url(c.path), o.callback());
        const HttpResponse& r = wait(o);
        EXPECT_EQ(r.outcome, c.outcome) << c.path << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.error.empty(), c.outcome == Outcome_::Success) << c.path;
    }
}

TEST_F(HttpTest, RequestsInFlightTogetherEachGetTheirOwnReply) {
    server.http().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("n"), "text/plain");
    });
    constexpr int kCount = 6;  // within the test server's thread pool
    std::vector<Outcome> outcomes(kCount);
    for (int i = 0; i < kCount; ++i) {
        client().get(server.url("/echo?n=" + std::to_string(i)), outcomes[i].callback());
    }
    EXPECT_EQ(client().outstanding(), static_cast<std::size_t>(kCount));
    ASSERT_TRUE(run_until(loop, [&] { return client().outstanding() == 0; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(outcomes[i].calls, 1);
        EXPECT_EQ(outcomes[i].response.body, std::to_string(i));
    }
}

TEST_F(HttpTest, ServerDownIsANetworkError) {
    RefusingPort gone;  // bound for the whole test, never listening
    const std::string url = gone.url("/anything");
    Outcome o;
    client().post_form(url, {{"a", "1"}}, o.callback());
    const HttpResponse& r = wait(o);
    EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpTest, FormFieldsArriveInOrderAndEncoded) {
    std::string body, type;
    server.http().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        body = req.body;
        type = req.get_header_value("Content-Type");
        res.set_content("{}", "application/json");
    });
    const HttpForm fields = {{"phone", "138 0013 8000"},
                             {"verificationCode", "0042"},
                             {"name", "李白"},
                             {"odd key", "a=b&c+d%e/f?"},
                             {"empty", ""},
                             {"phone", "again"}};
    Outcome o;
    client().post_form(server.url("/form"), fields, o.callback());
    EXPECT_EQ(wait(o).outcome, HttpOutcome::Success);
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
    EXPECT_EQ(body,
              "phone=138%200013%208000&verificationCode=0042&name=%E6%9D%8E%E7%99%BD"
              "&odd%20key=a%3Db%26c%2Bd%25e%2Ff%3F&empty=&phone=again");
    // The server's own form parser reads the same values back.
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    EXPECT_EQ(params.find("odd key")->second, "a=b&c+d%e/f?");
    EXPECT_EQ(params.find("name")->second, "李白");
}

TEST_F(HttpTest, JsonPostCarriesBodyTypeAndHeaders) {
    std::string body, type, auth;
    server.http().Post("/json", [&](const httplib::Request& req, httplib::Response& res) {
        body = req.body;
        type = req.get_header_value("Content-Type");
        auth = req.get_header_value("Authorization");
        res.set_header("ETag", "\"v7\"");
        res.set_content(R"({"status":200})", "application/json");
    });
    const std::string json = R"({"token":"t-1","text":"学而时习之"})";
    Outcome o;
    client().post_json(server.url("/json"), json, o.callback(),
                       HttpRequestOptions().header("Authorization", "Bearer abc.def"));
    const HttpResponse& r = wait(o);
    EXPECT_EQ(r.outcome, HttpOutcome::Success);
    EXPECT_EQ(body, json);
    EXPECT_EQ(type, "application/json");
    EXPECT_EQ(auth, "Bearer abc.def");
    EXPECT_EQ(r.header("etag"), "\"v7\"");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Absent"), "");
    EXPECT_EQ(r.body, R"({"status":200})");
}

TEST_F(HttpTest, HeaderThatWouldSplitTheRequestIsRefused) {
    int hits = 0;
    server.http().Get("/h", [&](const httplib::Request&, httplib::Response&) { ++hits; });
    Outcome o;
    client().get(server.url("/h"), o.callback(),
                 HttpRequestOptions().header("Authorization", "Bearer x\r\nX-Injected: 1"));
    EXPECT_EQ(wait(o).outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(hits, 0);
}

TEST_F(HttpTest, LogNamesAFailedRequestWithoutSecrets) {
    auto capture = LogCapture::attach();
    Outcome o;
    client().get(server.url("/nothing?token=SECRET-QUERY"), o.callback(),
                 HttpRequestOptions().header("Authorization", "Bearer SECRET-HEADER"));
    EXPECT_EQ(wait(o).outcome, HttpOutcome::HttpError);
    EXPECT_TRUE(capture->contains("/nothing")) << ::testing::PrintToString(capture->messages());
    EXPECT_TRUE(capture->contains("404"));
    EXPECT_FALSE(capture->contains("SECRET"));
}

TEST_F(HttpTest, StalledServerEndsInATimeOut) {
    server.http().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        server.gate().wait();
        res.set_content("late", "text/plain");
    });
    Outcome o;
    client().get(
        server.url("/stall"), o.callback(),
        HttpRequestOptions().timeouts(std::chrono::seconds(5), std::chrono::milliseconds(300)));
    const HttpResponse& r = wait(o);
    EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    server.gate().open();
}

class HttpsTest : public ::testing::Test {
protected:
    FrameLoop loop{0.02};
    ScratchDir dir;
    SelfSigned cert = make_self_signed(dir.path(), "server");
    SelfSigned other = make_self_signed(dir.path(), "other");
    TestServer server{cert.cert, cert.key};
};

TEST_F(HttpsTest, SelfSignedPeerIsTrustedOnlyThroughTheConfiguredCa) {
    server.http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    struct Case {
        const char* name;
        std::string ca_file;
        HttpOutcome outcome;
    };
    const Case cases[] = {
        {"system store", "", HttpOutcome::NetworkError},
        {"another CA", other.cert.string(), HttpOutcome::NetworkError},
        {"its CA", cert.cert.string(), HttpOutcome::Success},
    };
    for (const auto& c : cases) {
        HttpClientConfig config;
        config.ca_file = c.ca_file;
        HttpClient client(loop.queue(), config);
        Outcome o;
        client.get(server.url("/secure"), o.callback());
        ASSERT_TRUE(run_until(loop, [&] { return o.calls > 0; })) << c.name;
        EXPECT_EQ(o.response.outcome, c.outcome) << c.name << ": " << o.response.error;
        EXPECT_EQ(o.response.body, c.outcome == HttpOutcome::Success ? "hello" : "") << c.name;
    }
}

}  // namespace
}  // namespace pelumo::testing
