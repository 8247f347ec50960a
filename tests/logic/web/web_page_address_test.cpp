// Page addresses: one slash between base and path, each key and value encoded, the token only
// toward the product's hosts, and numbers for the dial prompt.
#include <gtest/gtest.h>

#include "logic/web/web_page_address.h"

namespace web_test {
namespace {

using namespace Hotfix::Web;

TEST(WebPageAddress, JoinsBaseAndPathWithOneSlash) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    };
    for (const Case& c :
         {Case{"https://a.example/web/", "/cs/index.html", "https://a.example/web/cs/index.html"},
          Case{"https://a.example/web", "cs/index.html", "https://a.example/web/cs/index.html"},
          Case{"https://a.example/web//", "//privacy.html", "https://a.example/web/privacy.html"},
          Case{"https://a.example/", "com/destroy.html", "https://a.example/com/destroy.html"}}) {
        EXPECT_EQ(JoinPageUrl(c.base, c.path), c.url) << c.base << " + " << c.path;
    }
}

TEST(WebPageAddress, BuildsTheQueryWithEncodedValues) {
    EXPECT_EQ(BuildPageUrl("https://a.example/p.html", {}), "https://a.example/p.html");
    EXPECT_EQ(BuildPageUrl("https://a.example/p.html", {{"a", "1"}, {"b", "x&y=z#w"}}),
              "https://a.example/p.html?a=1&b=x%26y%3Dz%23w");
    EXPECT_EQ(BuildPageUrl("p", {{"k y", "中 +"}}), "p?k%20y=%E4%B8%AD%20%2B");
    // Escaping the whole address afterwards leaves the escapes and reserved characters alone.
    EXPECT_EQ(EscapeUri("https://a.example/路 径?a=%26&b=<x>"),
              "https://a.example/%E8%B7%AF%20%E5%BE%84?a=%26&b=%3Cx%3E");
}

TEST(WebPageAddress, TheTokenGoesOnlyToTheProductsHostsOverHttpsOrLoopback) {
    pelumo::AppConfig config;
    config.website_url = "https://www.example.org/";
    config.webapp_url = "https://app.example.org:8443/web/";
    struct Case {
        const char* url;
        bool product;
        bool token;
    };
    for (const Case& c : {
             Case{"https://www.example.org/privacy.html", true, true},
             Case{"https://WWW.example.org:443/privacy.html", true, true},
             Case{"https://app.example.org:8443/web/cs/index.html", true, true},
             Case{"https://app.example.org/web/cs/index.html", false, false},
             Case{"http://www.example.org/privacy.html", false, false},
             Case{"https://www.example.org.evil.test/privacy.html", false, false},
             Case{"https://user@evil.test/?https://www.example.org/", false, false},
             Case{"javascript:alert(1)", false, false},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsProductPage(c.url, config), c.product);
        EXPECT_EQ(MaySendToken(c.url, config), c.token);
    }
    // Plain HTTP is for loopback only.
    config.webapp_url = "http://app.example.org/";
    EXPECT_TRUE(IsProductPage("http://app.example.org/cs/index.html", config));
    EXPECT_FALSE(MaySendToken("http://app.example.org/cs/index.html", config));
    config.webapp_url = "http://127.0.0.1:8080/web/";
    EXPECT_TRUE(MaySendToken("http://127.0.0.1:8080/web/cs/index.html", config));
}

TEST(WebPageAddress, DialsOnlyDigitsPlusAndMinus) {
    for (const char* ok : {"400-820-8820", "+8613800000000", "110"})
        EXPECT_TRUE(IsDialableNumber(ok)) << ok;
    for (const char* bad :
         {"", "123;456", "12 34", "tel:1", "1/2", "123456789012345678901234567890123"})
        EXPECT_FALSE(IsDialableNumber(bad)) << bad;
}

}  // namespace
}  // namespace web_test
