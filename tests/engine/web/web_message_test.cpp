// Page messages taken apart: scheme, path and decoded arguments.
#include <gtest/gtest.h>

#include "engine/web/web_message.h"

namespace pelumo {
namespace {

TEST(WebViewMessage, TakesAddressesApart) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* path;
        std::map<std::string, std::string> args;
    };
    // The rows fix the rules: the scheme is lowered in case, a slash after the path goes, %2B
    // becomes a plus while a bare plus becomes a space, a name without a value gets an empty one,
    // the fragment is dropped, the first of two equal names wins, and a bad escape such as %zz
    // stays as written.
    const Case cases[] = {
        {"appscheme://tel?phone=400-123-4567", "appscheme", "tel", {{"phone", "400-123-4567"}}},
        {"appscheme://openwx", "appscheme", "openwx", {}},
        {"back://", "back", "", {}},
        {"AppScheme://tel/?phone=%2B86%20123&x=a+b&flag",
         "appscheme",
         "tel",
         {{"phone", "+86 123"}, {"x", "a b"}, {"flag", ""}}},
        {"appscheme://tel?phone=1#frag", "appscheme", "tel", {{"phone", "1"}}},
        {"appscheme://tel?phone=1&phone=2", "appscheme", "tel", {{"phone", "1"}}},
        {"appscheme://tel?phone=%zz", "appscheme", "tel", {{"phone", "%zz"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto m = parse_web_view_message(c.url);
        ASSERT_TRUE(m.has_value());
        // The raw text keeps its case and escapes.
        EXPECT_EQ(m->RawMessage, c.url);
        EXPECT_EQ(m->Scheme, c.scheme);
        EXPECT_EQ(m->Path, c.path);
        EXPECT_EQ(m->Args, c.args);
    }
}

TEST(WebViewMessage, RefusesAddressesWithoutAScheme) {
    // In turn: nothing at all, no separator, an empty scheme, a scheme starting with a digit,
    // which URI syntax forbids, and a bare path.
    for (const char* url : {"", "tel", "://x", "1abc://x", "/path?x=1"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(parse_web_view_message(url).has_value());
    }
}

}  // namespace
}  // namespace pelumo
