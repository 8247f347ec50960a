// The client without its libcurl module, and URLs as log lines write them.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/net/http_url.h"
#include "http_fixture.h"
#include "support/without_modules.h"

namespace pelumo::testing {
namespace {

// Without the module nothing is sent: every request, the first ones (made before the worker has
// tried to load it) and later ones, fails as a network error naming the missing module, which is
// logged once; the client shuts down cleanly.
TEST_F(HttpTest, WithoutItsModuleEveryRequestFailsWithTheCause) {
    if (!running_without_modules()) {
        const ProcessResult r =
            rerun_without_modules("HttpTest.WithoutItsModuleEveryRequestFailsWithTheCause");
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return;
    }
    int served = 0;
    server.http().Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("fine", "text/plain");
    });
    auto capture = LogCapture::attach();
    Outcome early, download;
    client().get(server.url("/ok"), early.callback());
    client().get_to_file(server.url("/ok"), dir / "out.bin", download.callback());
    for (Outcome* o : {&early, &download}) {
        const HttpResponse& r = wait(*o);
        EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
        EXPECT_NE(r.error.find("libpelumo-curl.so is not installed"), std::string::npos) << r.error;
    }
    Outcome late;
    client().post_form(server.url("/ok"), {{"a", "1"}}, late.callback());
    EXPECT_EQ(wait(late).outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(late.response.error, early.response.error);
    EXPECT_EQ(capture->count("HTTP client: HTTP is not available"), 1u)
        << ::testing::PrintToString(capture->messages());
    EXPECT_EQ(served, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
    EXPECT_EQ(client().outstanding(), 0u);
    drop_client();
}

TEST(HttpUrl, ForLogKeepsOnlySchemeHostPortAndPath) {
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://api.example.org/api/v1/login?code=1234#top",
         "https://api.example.org/api/v1/login"},
        {"http://user:secret@127.0.0.1:8080/a/b", "http://127.0.0.1:8080/a/b"},
        {"http://user;auth=x:pw@host/p", "http://host/p"},
        {"HTTP://Host", "http://Host/"},
        {"http://host?token=1", "http://host/"},
        {"file:///data/rec.wav", "file:///data/rec.wav"},
        {"/data/rec.wav", "/data/rec.wav"},
        {"no scheme here", "<bad url>"},
        {"host/path", "<bad url>"},
        {"http://", "<bad url>"},
        {"http://a@/p", "<bad url>"},
        {"http://host/a b?token=secret", "<bad url>"},
        {"1http://host/", "<bad url>"},
        {"", "<bad url>"},
    };
    for (const auto& c : cases) EXPECT_EQ(http_url::for_log(c.url), c.logged) << c.url;
}

TEST(HttpUrl, FormAndFilePathsEncodeEveryReservedByte) {
    EXPECT_EQ(http_url::encode_form({{"phone", "+86 138"}, {"名", "a&b=c~._-"}}),
              "phone=%2B86%20138&%E5%90%8D=a%26b%3Dc~._-");
    EXPECT_EQ(http_url::encode_form({}), "");
    EXPECT_EQ(http_url::to_transfer_url("/tmp/a dir/b#1.wav"), "file:///tmp/a%20dir/b%231.wav");
    EXPECT_EQ(http_url::to_transfer_url("https://h/x"), "https://h/x");
}

}  // namespace
}  // namespace pelumo::testing
