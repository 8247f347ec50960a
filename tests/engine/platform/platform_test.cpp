/*
 * Opens the whole platform layer in a temporary directory and checks that settings, secrets and
 * the device id survive closing and reopening it. Platform::open returns nothing on failure and
 * puts the reason into its error argument. The last two tests use the settings and the secret
 * store directly, to check the move of a credential from the plain file into the sealed one.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include "file_helpers.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

using testing::spit;
using testing::TempDir;

// Both folders are given explicitly, so the tests never touch the user's own, and headless keeps
// the platform from needing a desktop.
PlatformOptions options_in(const TempDir& dir) {
    PlatformOptions o;
    o.folders = {(dir / "data").string(), (dir / "cache").string()};
    o.headless = true;
    return o;
}

TEST(Platform, OpensEverythingInTheGivenFoldersAndKeepsIt) {
    TempDir dir;
    std::string error;
    std::string id;
    {
        // The scope closes the first platform, so the one opened below has to read everything from
        // disk.
        auto p = Platform::open(options_in(dir), error);
        ASSERT_TRUE(p) << error;
        EXPECT_TRUE(std::filesystem::is_directory(dir / "cache"));
        EXPECT_EQ(p->settings().file(), dir / "data" / "settings.json");
        p->settings().set_float("Pelumo_Main_Volume", 0.25f);
        ASSERT_TRUE(p->settings().save());
        ASSERT_TRUE(p->secrets().set("logic_Token", "t0k3n"));
        ASSERT_TRUE(p->secrets().save());
        id = p->device().device_id();
        EXPECT_EQ(p->device().package_id(), "com.pelumo.reader");
    }
    auto p = Platform::open(options_in(dir), error);
    ASSERT_TRUE(p) << error;
    // The fallback 1.0 differs from the stored 0.25, so a lost setting would show.
    EXPECT_EQ(p->settings().get_float("Pelumo_Main_Volume", 1.0f), 0.25f);
    EXPECT_EQ(p->secrets().get("logic_Token"), "t0k3n");
    EXPECT_EQ(p->device().device_id(), id);
    for (const char* name : {"settings.json", "secrets.bin", "secrets.key", "device_id"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / "data" / name)) << name;
    }
}

TEST(Platform, ConfigurationAndServerReachTheDevice) {
    TempDir dir;
    spit(dir / "c.json", R"({"package_id": "org.example.reader", "version": "2.0.7"})");
    PlatformOptions o = options_in(dir);
    o.config = {(dir / "c.json").string(), "http://127.0.0.1:5555", ""};
    std::string error;
    auto p = Platform::open(o, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->device().package_id(), "org.example.reader");
    EXPECT_EQ(p->device().version(), "2.0.7");
    // The server option reaches the configuration with its final slash added, while the package id
    // and version still come from the file.
    EXPECT_EQ(p->config().logic_url, "http://127.0.0.1:5555/");
}

TEST(Platform, BadConfigurationIsAnErrorForTheUser) {
    TempDir dir;
    spit(dir / "c.json", "{ not json");
    PlatformOptions o = options_in(dir);
    o.config.config_file = (dir / "c.json").string();
    std::string error;
    EXPECT_FALSE(Platform::open(o, error));
    EXPECT_NE(error.find("is not valid JSON"), std::string::npos) << error;
    // So the configuration has to be read before any folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));  // nothing was made
}

}  // namespace
}  // namespace pelumo

namespace pelumo {
namespace {

TEST(Platform, CredentialsInThePlainSettingsMoveToTheSecretStore) {
    testing::TempDir dir;
    const auto settings_file = dir / "settings.json";
    {
        StoredSettings settings(settings_file);
        settings.set_string("logic_Token", "old-plain-token");
        settings.set_string("Tolvix_Phone", "13800000000");
        ASSERT_TRUE(settings.save());
    }
    {
        StoredSettings settings(settings_file);
        SecretStore secrets(dir / "secrets.bin", dir / "secrets.key");
        // Neither store is saved explicitly in this scope; the fresh ones below show what reached
        // the disk.
        EXPECT_TRUE(move_setting_to_secrets(settings, secrets, "logic_Token"));
        // Having nothing to move counts as success.
        EXPECT_TRUE(move_setting_to_secrets(settings, secrets, "absent_token"));
    }
    StoredSettings settings(settings_file);
    SecretStore secrets(dir / "secrets.bin", dir / "secrets.key");
    EXPECT_FALSE(settings.has("logic_Token"));
    EXPECT_EQ(settings.get_string("Tolvix_Phone"), "13800000000");
    EXPECT_EQ(secrets.get("logic_Token"), "old-plain-token");
    // Looks at the raw bytes, since a key missing from the parsed settings would not prove that
    // the token left the file.
    EXPECT_EQ(testing::slurp(settings_file).find("old-plain-token"), std::string::npos);
}

TEST(Platform, ACredentialIsNotDroppedWhenTheSecretStoreCannotTakeIt) {
    testing::TempDir dir;
    // The size is right, 32 bytes, so the mode 0644 set next is the only reason for refusing the
    // key.
    testing::spit(dir / "secrets.key", std::string(32, 'k'));
    std::filesystem::permissions(dir / "secrets.key", std::filesystem::perms(0644));
    StoredSettings settings(dir / "settings.json");
    settings.set_string("logic_Token", "plain");
    SecretStore secrets(dir / "secrets.bin", dir / "secrets.key");  // refuses its key
    // The value may leave the settings only once the secret store has taken it.
    EXPECT_FALSE(move_setting_to_secrets(settings, secrets, "logic_Token"));
    EXPECT_EQ(settings.get_string("logic_Token"), "plain");
}

}  // namespace
}  // namespace pelumo
