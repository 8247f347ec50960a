/*
 * Checks how the application's configuration is put together from built-in defaults, an optional
 * JSON file and command-line style options, in that order of increasing precedence. Text goes
 * through parse_app_config, files through read_app_config, and load_app_config adds the options on
 * top. Each returns a result that holds either a config or an error text, so the tests assert the
 * config before they dereference it. The loopback check and url_host are covered as well.
 */
#include "engine/platform/app_config.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "file_helpers.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

using testing::spit;
using testing::TempDir;

// Besides the default values, this fixes that loading with empty options succeeds without any file
// and gives the same addresses as a plain AppConfig.
TEST(AppConfig, DefaultsPointAtTheReferenceServerOnLoopback) {
    AppConfig c;
    EXPECT_EQ(c.gateway_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(c.logic_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(c.website_url, "http://127.0.0.1:8080/web/");
    EXPECT_EQ(c.catalog_url, "http://127.0.0.1:8080/content/catalog.json");
    EXPECT_EQ(c.package_id, "com.pelumo.reader");
    EXPECT_EQ(c.code_loading, CodeLoading::Linked);
    EXPECT_TRUE(c.servers_on_loopback());
    AppConfigResult r = load_app_config({});
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->logic_url, c.logic_url);
}

TEST(AppConfig, FileOverridesAndUnknownKeysAreWarnedAbout) {
    TempDir dir;
    // The first address lacks its final slash, the key mixes upper and lower case digits, and
    // "colour" is a key the reader does not know. All three must still load.
    spit(dir / "pelumo.json", R"({
        "gateway_url": "https://gate.example.org:7774",
        "logic_url": "https://logic.example.org:9868/",
        "catalog_url": "https://cdn.example.org/content/catalog.json",
        "package_id": "org.example.reader",
        "version": "1.2.17",
        "ca_file": "certs/ca.pem",
        "code_loading": "module",
        "module_public_key": "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF",
        "max_reply_bytes": 1048576,
        "request_time_limit": 0,
        "colour": "blue"
    })");
    // Attached before the read, since the warning about the unknown key is logged during it.
    auto log = LogCapture::attach();
    AppConfigResult r = read_app_config(dir / "pelumo.json");
    ASSERT_TRUE(r.config) << r.error;
    // Refers into r, so r has to stay alive for the checks below.
    const AppConfig& c = *r.config;
    EXPECT_EQ(c.gateway_url, "https://gate.example.org:7774/");  // a base address ends with "/"
    EXPECT_EQ(c.logic_url, "https://logic.example.org:9868/");
    EXPECT_EQ(c.catalog_url, "https://cdn.example.org/content/catalog.json");
    EXPECT_EQ(c.webapp_url, "http://127.0.0.1:8080/web/");  // not in the file: the default
    EXPECT_EQ(c.package_id, "org.example.reader");
    EXPECT_EQ(c.version, "1.2.17");
    EXPECT_EQ(c.ca_file, (dir / "certs/ca.pem").string());  // relative to the file
    EXPECT_EQ(c.code_loading, CodeLoading::Module);
    EXPECT_EQ(c.max_reply_bytes, 1048576u);
    EXPECT_EQ(c.request_time_limit, 0u);      // 0: no limit
    EXPECT_EQ(c.download_time_limit, 1800u);  // not in the file: the default
    EXPECT_FALSE(c.servers_on_loopback());
    EXPECT_TRUE(log->contains("unknown key \"colour\" ignored"));
    // The warning is the first line captured, so the valid keys before it logged nothing.
    EXPECT_EQ(log->entries().at(0).level, LogLevel::Warning);
}

TEST(AppConfig, BadFilesGiveAClearError) {
    // Each pair is a text and a part of the message it must cause. Several parts stop early,
    // leaving out the upper limit. 90000 is a whole number and is refused for its size, whereas
    // 1.5 and "60" are refused for their form.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"logic_url\": ", "is not valid JSON"},
        {"{\"max_reply_bytes\": 1e999}", "is not valid JSON"},  // too large for a double
        {"[]", "must be a JSON object"},
        {R"({"logic_url": 8080})", "\"logic_url\" must be a string"},
        {R"({"gateway_url": "ftp://h/"})", "\"gateway_url\" must start with http:// or https://"},
        {R"({"website_url": "https:///x"})", "\"website_url\" names no host"},
        {R"({"catalog_url": "http://h/a b"})", "\"catalog_url\" must not contain spaces"},
        {R"({"package_id": ""})", "\"package_id\" must not be empty"},
        {R"({"code_loading": "Editor"})", "\"code_loading\" must be \"linked\" or \"module\""},
        {R"({"module_public_key": "abc"})", "\"module_public_key\" must be 64 hexadecimal"},
        {R"({"max_reply_bytes": -1})", "\"max_reply_bytes\" must be a whole number from 0 to"},
        {R"({"min_transfer_rate": 1.5})", "\"min_transfer_rate\" must be a whole number"},
        {R"({"request_time_limit": "60"})", "\"request_time_limit\" must be a whole number"},
        {R"({"transfer_rate_window": 90000})", "\"transfer_rate_window\" must be a whole"},
    };
    for (const auto& [text, message] : cases) {
        // The second argument is only the name that the error message gives to the text.
        AppConfigResult r = parse_app_config(text, "test.json");
        EXPECT_FALSE(r.config) << text;
        EXPECT_NE(r.error.find("configuration test.json"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
    }
    // A file that was asked for but is missing is an error; it does not fall back to the defaults.
    AppConfigResult missing = read_app_config("/nonexistent/pelumo.json");
    EXPECT_FALSE(missing.config);
    EXPECT_NE(missing.error.find("does not exist"), std::string::npos);
}

TEST(AppConfig, ServerOptionPointsEveryAddressAtOneServer) {
    TempDir dir;
    spit(dir / "c.json", R"({"logic_url": "https://logic.example.org/", "ca_file": "/etc/ca.pem",
                             "version": "3.0.9"})");
    // The options are the configuration file, the server and the CA file. An empty string leaves
    // that part alone, so ca_file keeps the value from the file.
    AppConfigResult r = load_app_config({(dir / "c.json").string(), "http://127.0.0.1:43210", ""});
    ASSERT_TRUE(r.config) << r.error;
    const AppConfig& c = *r.config;
    EXPECT_EQ(c.gateway_url, "http://127.0.0.1:43210/");
    EXPECT_EQ(c.logic_url, "http://127.0.0.1:43210/");
    EXPECT_EQ(c.dev_url, "http://127.0.0.1:43210/");
    // The server is only a base: the web pages and the catalog keep their own paths below it, as
    // in the defaults.
    EXPECT_EQ(c.website_url, "http://127.0.0.1:43210/web/");
    EXPECT_EQ(c.webapp_url, "http://127.0.0.1:43210/web/");
    EXPECT_EQ(c.catalog_url, "http://127.0.0.1:43210/content/catalog.json");
    EXPECT_EQ(c.ca_file, "/etc/ca.pem");
    EXPECT_EQ(c.version, "3.0.9");  // what is not an address stays
    EXPECT_TRUE(c.servers_on_loopback());

    // No file this time, so both values come from the options alone. The IPv6 loopback address
    // counts as local just like 127.0.0.1.
    AppConfigResult with_ca = load_app_config({"", "https://[::1]:8443/", "/tmp/ca.pem"});
    ASSERT_TRUE(with_ca.config);
    EXPECT_EQ(with_ca.config->logic_url, "https://[::1]:8443/");
    EXPECT_EQ(with_ca.config->ca_file, "/tmp/ca.pem");
    EXPECT_TRUE(with_ca.config->servers_on_loopback());

    AppConfigResult bad = load_app_config({"", "127.0.0.1:8080", ""});
    EXPECT_FALSE(bad.config);
    // A server without a scheme is refused, and the message quotes the option as the user typed
    // it.
    EXPECT_NE(bad.error.find("--server 127.0.0.1:8080"), std::string::npos) << bad.error;
}

TEST(AppConfig, HostOfAnAddress) {
    // The host comes without user name, port, path, query or the brackets around an IPv6 address.
    // Text without a scheme has no host and gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/", "127.0.0.1"},
        {"https://example.org", "example.org"},
        {"https://user@example.org:1/x", "example.org"},
        {"http://[::1]:80/", "::1"},
        {"http://localhost?x", "localhost"},
        {"no-scheme", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}

}  // namespace
}  // namespace pelumo
