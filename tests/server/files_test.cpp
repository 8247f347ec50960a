// Content packs and web pages over HTTP: lengths, ETags and conditional requests, refusal of
// paths that leave the folders, and the sample product pages with their app links.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

namespace pelumo::server::testing {
namespace {

namespace fs = std::filesystem;

// Runs a server on a temporary content folder and on the real web pages of the source tree. The
// members are in the order they need: options() reads fixture_, and the server takes its time from
// clock_, so both must be built before server_.
class ServerFiles : public ::testing::Test {
protected:
    // The body runs after the members are built, so the server is already up when these files
    // appear; it has to find them when they are requested. The secret lies outside the content
    // folder, and the link named leak points to it from inside.
    ServerFiles() {
        write_file(fixture_.content / "catalog.json", R"({"version":1})");
        write_file(fixture_.content / "bundles" / "class1.bundle", std::string(200000, 'x'));
        write_file(fixture_.dir.path() / "secret.txt", "secret");
        fs::create_symlink(fixture_.dir.path() / "secret.txt", fixture_.content / "leak");
    }
    ServerOptions options() {
        auto options = fixture_.options();
        options.web = fs::path(PELUMO_SOURCE_DIR) / "server" / "web";
        return options;
    }
    Fixture fixture_;
    FakeClock clock_;
    LiveServer server_{options(), clock_.clock()};
    httplib::Client client_ = server_.client();
};

TEST_F(ServerFiles, ContentHasLengthEtagAndConditionalGet) {
    auto res = client_.Get("/content/bundles/class1.bundle");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body.size(), 200000u);
    EXPECT_EQ(res->get_header_value("Content-Length"), "200000");
    auto etag = res->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());

    // Sends the tag back just as it came, quotes included. A 304 says the client's copy is still
    // good, so it must have no body.
    auto same = client_.Get("/content/bundles/class1.bundle", {{"If-None-Match", etag}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());

    auto other = client_.Get("/content/bundles/class1.bundle", {{"If-None-Match", "\"nope\""}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    // Replaces the file under the same name while the server runs. If the old tag still matched,
    // clients would get a 304 and keep an outdated pack.
    write_file(fixture_.content / "bundles" / "class1.bundle", std::string(100, 'y'));
    auto changed = client_.Get("/content/bundles/class1.bundle", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, std::string(100, 'y'));
    EXPECT_NE(changed->get_header_value("ETag"), etag);

    auto catalog = client_.Get("/content/catalog.json");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(catalog->body, R"({"version":1})");
}

TEST_F(ServerFiles, PathsOutsideTheFoldersAreRefused) {
    // Covers dots and slashes both plain and percent-encoded (%2e is a dot, %2f a slash, %5c a
    // backslash), absolute paths, a way out of the web folder and the symbolic link. The missing
    // file is there because refused paths must look the same as absent ones.
    for (const char* path : {"/content/../secret.txt", "/content/%2e%2e/secret.txt",
                             "/content/..%2fsecret.txt", "/content/leak", "/content//etc/passwd",
                             "/content/%2fetc%2fpasswd", "/web/../content/catalog.json",
                             "/content/missing.bundle", "/content/bundles/..%5c..%5csecret.txt"}) {
        auto res = client_.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        // The secret file holds this very word, so finding it would mean the file was sent. It
        // also rules out an answer that repeats the requested path.
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(ServerFiles, SamplePagesAreServedWithTheirAppLinks) {
    struct Page {
        const char* path;
        std::vector<const char*> must_contain;
    };
    // Each page is listed with text it cannot do without: its subject, or the start of the links
    // that the app catches, such as the one that dials a number.
    const std::vector<Page> pages = {
        {"/web/UserAgreement.html", {"用户协议"}},
        {"/web/privacy.html", {"隐私"}},
        {"/web/ChildrensPrivacy.html", {"儿童"}},
        {"/web/com/destroy.html", {"appscheme://tel?phone="}},
        {"/web/cs/index.html", {"appscheme://openwx", "back://"}},
    };
    for (const auto& page : pages) {
        auto res = client_.Get(page.path);
        ASSERT_TRUE(res) << page.path;
        EXPECT_EQ(res->status, 200) << page.path;
        // The charset matters because the pages contain Chinese text, which a browser could
        // otherwise decode wrongly.
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        for (const char* text : page.must_contain) {
            EXPECT_NE(res->body.find(text), std::string::npos) << page.path << " lacks " << text;
        }
    }
    // Pages are opened with the signed-in user's parameters appended; they still load.
    auto with_args = client_.Get("/web/cs/index.html?uid=1&token=x&client_version=1");
    // The query string must not become part of the file name, or the lookup would fail with 404.
    ASSERT_TRUE(with_args);
    EXPECT_EQ(with_args->status, 200);
    // A path that ends in a slash names a folder, not a file, and must be answered with 200 all
    // the same.
    auto folder = client_.Get("/web/cs/");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->status, 200);
}

}  // namespace
}  // namespace pelumo::server::testing
