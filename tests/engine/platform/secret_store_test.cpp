/*
 * Tests a store that seals small secrets in one file with a key kept in a second file or in the
 * desktop keyring. Values are set, saved and then read through a new SecretStore, so what is
 * checked has been through the disk. The store tests share a fixture with a temporary directory
 * and a log capture, and after each test the log is searched for the tokens. Damaged files,
 * refused keys and missing keyrings must read as no value or fall back to the key file, with a log
 * line. Keyring tests run only when an environment variable announces a private session.
 */
#include "engine/platform/secret_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>

#include "engine/core/log.h"
#include "file_helpers.h"
#include "support/temp_dir.h"
#include "support/without_modules.h"

namespace pelumo {
namespace {

using testing::file_mode;
using testing::slurp;
using testing::spit;
using testing::TempDir;

// The recognisable beginning lets a test search the sealed file for part of the token as well as
// for all of it.
constexpr const char* kGateToken = "gate-3f9a1c7e5b2d4a6f8e0c1b3d5f7a9e2c";
constexpr const char* kLogicToken = "logic-Zx8Qw3Er5Ty7Ui9Op1As2Df4Gh6Jk";

class SecretStoreTest : public ::testing::Test {
protected:
    // Neither file exists at first; the first SecretStore makes the key, and save() writes the
    // secrets.
    std::filesystem::path file() const { return dir_ / "secrets.bin"; }
    std::filesystem::path key() const { return dir_ / "secrets.key"; }

    // Stores the two tokens and saves.
    void store_tokens() {
        // The store is local, so it is gone before a test opens its own. A failed ASSERT leaves
        // only this helper, not the calling test.
        SecretStore s(file(), key());
        ASSERT_TRUE(s.usable());
        ASSERT_TRUE(s.set("com.pelumo.reader_token", kGateToken));
        ASSERT_TRUE(s.set("logic_Token", kLogicToken));
        ASSERT_TRUE(s.save());
    }

    // No log line ever carries a token.
    void TearDown() override {
        for (const auto& m : log_->messages()) {
            EXPECT_EQ(m.find(kGateToken), std::string::npos) << m;
            EXPECT_EQ(m.find(kLogicToken), std::string::npos) << m;
        }
    }

    TempDir dir_;
    // Attached while the fixture is built, before any store exists, so lines logged by the first
    // constructor are captured too.
    std::shared_ptr<LogCapture> log_ = LogCapture::attach();
};

TEST_F(SecretStoreTest, RoundTripWithoutTheTextOnDisk) {
    store_tokens();
    EXPECT_EQ(file_mode(key()), 0600u);
    EXPECT_EQ(file_mode(file()), 0600u);
    const std::string bytes = slurp(file());
    EXPECT_EQ(bytes.find(kGateToken), std::string::npos);
    EXPECT_EQ(bytes.find(kLogicToken), std::string::npos);
    EXPECT_EQ(bytes.find("logic_Token"), std::string::npos);  // key names are sealed too
    EXPECT_EQ(bytes.find("gate-"), std::string::npos);

    // A second store with the same key file must open what the first one sealed.
    SecretStore s(file(), key());
    EXPECT_EQ(s.get("com.pelumo.reader_token"), kGateToken);
    EXPECT_EQ(s.get_string("logic_Token"), kLogicToken);
    EXPECT_FALSE(s.get("missing").has_value());
    EXPECT_EQ(s.get_string("missing", "d"), "d");
}

TEST_F(SecretStoreTest, RemoveIsKeptAndEverySaveUsesAFreshNonce) {
    store_tokens();
    const std::string first = slurp(file());
    {
        SecretStore s(file(), key());
        // Changing the value and putting it back makes the store save content equal to the first
        // file's. Different bytes then show that the sealing itself changed.
        ASSERT_TRUE(s.set("logic_Token", "changed"));
        ASSERT_TRUE(s.set("logic_Token", kLogicToken));  // same content as before
        ASSERT_TRUE(s.save());
    }
    EXPECT_NE(slurp(file()), first);
    {
        SecretStore s(file(), key());
        EXPECT_TRUE(s.remove("logic_Token"));
        // Returns whether there was something to remove, so the second call is false.
        EXPECT_FALSE(s.remove("logic_Token"));
        ASSERT_TRUE(s.save());
    }
    SecretStore s(file(), key());
    EXPECT_FALSE(s.has("logic_Token"));
    EXPECT_EQ(s.get_string("com.pelumo.reader_token"), kGateToken);
}

TEST_F(SecretStoreTest, AnotherKeyReadsAsNoValue) {
    store_tokens();
    // No other.key exists yet, so the store makes a new key. It is usable, but the key does not
    // match the one that sealed the file.
    SecretStore other(file(), dir_ / "other.key");
    EXPECT_TRUE(other.usable());
    EXPECT_FALSE(other.get("logic_Token").has_value());
    EXPECT_FALSE(other.get("com.pelumo.reader_token").has_value());
    EXPECT_TRUE(log_->contains("does not open with this key"));
    // The unreadable file is kept aside, so the right key can still recover it.
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The first store moved the file aside under this name, so it has to go back before the right
    // key can be tried.
    std::filesystem::rename(dir_ / "secrets.bin.corrupt-1", file());
    EXPECT_EQ(SecretStore(file(), key()).get("logic_Token"), kLogicToken);
}

struct Damage {
    const char* name;
    // A plain function pointer, so the lambdas in the table below must not capture anything.
    void (*apply)(std::string& bytes);
};

class SecretStoreDamage : public SecretStoreTest, public ::testing::WithParamInterface<Damage> {};

// Runs once for each kind of damage. Whatever was changed, no part of the old content may come
// through, not even the token that was not affected.
TEST_P(SecretStoreDamage, ReadsAsNoValueWithALogLine) {
    store_tokens();
    std::string bytes = slurp(file());
    GetParam().apply(bytes);
    spit(file(), bytes);
    // Drops the lines from storing the tokens, so the count below covers only the opening of the
    // damaged file.
    log_->clear();
    SecretStore s(file(), key());
    EXPECT_FALSE(s.get("logic_Token").has_value());
    EXPECT_FALSE(s.get("com.pelumo.reader_token").has_value());
    // Two failed reads, yet one line: the problem is reported once and not for each get().
    EXPECT_EQ(log_->count("secret store: "), 1u);
    EXPECT_TRUE(log_->contains("cannot be used"));
    // The store still works for new secrets.
    EXPECT_TRUE(s.set("logic_Token", "fresh"));
    EXPECT_TRUE(s.save());
    // Saving over the damage gives a file that a new store opens normally.
    EXPECT_EQ(SecretStore(file(), key()).get("logic_Token"), "fresh");
}

// Each entry breaks one aspect of the sealed file: a flipped bit at its start, in the middle or in
// the last byte, a wrong length, no content at all, or unsealed JSON that must not be taken as
// secrets. The byte positions depend on the file's layout and have to follow if it changes. The
// last lambda turns the names into test names, so they must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SecretStoreDamage,
    ::testing::Values(Damage{"MagicChanged", [](std::string& b) { b[0] ^= 0x20; }},
                      Damage{"NonceFlipped", [](std::string& b) { b[10] ^= 0x01; }},
                      Damage{"CipherFlipped", [](std::string& b) { b[40] ^= 0x80; }},
                      Damage{"TagFlipped", [](std::string& b) { b.back() ^= 0x01; }},
                      Damage{"Truncated", [](std::string& b) { b.resize(b.size() - 5); }},
                      Damage{"TooShort", [](std::string& b) { b.resize(20); }},
                      Damage{"Appended", [](std::string& b) { b += "x"; }},
                      Damage{"Empty", [](std::string& b) { b.clear(); }},
                      Damage{"PlainJson",
                             [](std::string& b) { b = "{\"logic_Token\":\"forged\"}"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecretStoreTest, KeyFileOthersCanReadIsRefused) {
    store_tokens();
    // Adds the two read bits to the existing 0600, which gives the 0644 expected in the log.
    std::filesystem::permissions(
        key(), std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        std::filesystem::perm_options::add);
    log_->clear();
    SecretStore s(file(), key());
    // A refused key makes the whole store unusable: reads give no value and set() returns false.
    EXPECT_FALSE(s.usable());
    EXPECT_FALSE(s.get("logic_Token").has_value());
    EXPECT_FALSE(s.set("logic_Token", "x"));
    EXPECT_TRUE(log_->contains("mode 0644; it must be 0600"));
    // Nothing was destroyed: with the mode put right the secrets are there again.
    std::filesystem::permissions(
        key(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    // This works only if the refused store left both files as they were.
    EXPECT_EQ(SecretStore(file(), key()).get("logic_Token"), kLogicToken);
}

TEST_F(SecretStoreTest, KeyFileOfTheWrongSizeIsRefused) {
    spit(key(), "short");
    // The mode is correct, so the length is the only thing wrong with this key file.
    std::filesystem::permissions(
        key(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    SecretStore s(file(), key());
    EXPECT_FALSE(s.usable());
    EXPECT_TRUE(log_->contains("does not hold a key of 32 bytes"));
    EXPECT_EQ(slurp(key()), "short");  // never replaced behind the user's back
}

TEST_F(SecretStoreTest, KeyIsMadeOnceAndKept) {
    { SecretStore s(file(), key()); }
    const std::string k = slurp(key());
    EXPECT_EQ(k.size(), SecretStore::kKeyBytes);
    { SecretStore s(file(), key()); }
    // The second store must read the key back; a new one would make everything sealed earlier
    // unreadable.
    EXPECT_EQ(slurp(key()), k);
    EXPECT_EQ(log_->count("made a new key"), 1u);
}

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The name is kept as a pointer, so it must outlive the
    // object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because the pointer from getenv may not survive
        // the setenv below.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means the variable was not set before, which differs from being set to an
    // empty string.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Without a keyring that answers, the key stays in (or goes to) the owner-only file and the
// store works as before. Skipped in the keyring run, whose session bus is real.
TEST_F(SecretStoreTest, WithoutAKeyringTheKeyStaysInTheFile) {
    if (std::getenv("PELUMO_TEST_KEYRING"))
        GTEST_SKIP() << "the keyring run has a session bus";
    {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        // Without a bus address there is no session to speak of, so no object is made at all.
        EXPECT_EQ(Keyring::open_session(), nullptr);
    }
    // Now there is an address, but no bus behind it. open_session() still returns an object, and
    // the failure appears only when the store uses it. setenv copies the value, so the temporary
    // string may go at the end of the statement.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str());
    auto keyring = Keyring::open_session();
    ASSERT_NE(keyring, nullptr);
    {
        SecretStore s(file(), key(), std::move(keyring));
        ASSERT_TRUE(s.usable());
        EXPECT_FALSE(s.key_in_keyring());
        ASSERT_TRUE(s.set("logic_Token", kLogicToken));
        ASSERT_TRUE(s.save());
    }
    EXPECT_TRUE(log_->contains("the desktop keyring cannot be used"));
    EXPECT_EQ(file_mode(key()), 0600u);
    // Opening without any keyring proves that the key is in the file.
    EXPECT_EQ(SecretStore(file(), key()).get("logic_Token"), kLogicToken);
}

// With the desktop's keyring: run by with_keyring.sh, which gives the test a private session bus
// and keyring daemon; skipped elsewhere, so no test touches a user's own keyring.
class SecretKeyring : public SecretStoreTest {
protected:
    void SetUp() override {
        if (!std::getenv("PELUMO_TEST_KEYRING"))
            GTEST_SKIP() << "needs the private keyring of with_keyring.sh";
        // The keyring entry is found by the absolute, normalised path of the secrets file. It has
        // to match what the store uses, or the lookups and the clean-up below would miss the
        // entry.
        id_ = std::filesystem::absolute(file()).lexically_normal().string();
    }
    void TearDown() override {
        // Removes this test's entry from the keyring. A run without the modules cannot reach the
        // keyring, so there is nothing to forget.
        if (keyring() && !testing::running_without_modules()) {
            std::string error;
            EXPECT_TRUE(keyring()->forget(id_, error)) << error;
        }
        // Overriding TearDown replaces the fixture's, so the search for tokens in the log has to
        // be called by hand.
        SecretStoreTest::TearDown();
    }
    // Opens a new session on each call, because a store takes ownership of the one it is given.
    std::unique_ptr<Keyring> keyring() const { return Keyring::open_session(); }
    bool keyring_has_key() const {
        Keyring::Key k{};
        std::string error;
        // Both a missing entry and a failed lookup count as not having the key.
        return keyring()->find(id_, k, error) == Keyring::Lookup::Found;
    }
    std::string id_;
};

TEST_F(SecretKeyring, AKeyInTheFileMovesToTheKeyringAndTheFileGoes) {
    store_tokens();  // sealed with a key in the file
    ASSERT_TRUE(std::filesystem::exists(key()));
    {
        // The key file exists and the keyring has no entry yet, which is the situation that
        // triggers the move.
        SecretStore s(file(), key(), keyring());
        ASSERT_TRUE(s.usable());
        EXPECT_TRUE(s.key_in_keyring());
        // The move keeps the same key, so what was sealed earlier still opens.
        EXPECT_EQ(s.get("logic_Token"), kLogicToken);
    }
    EXPECT_TRUE(log_->contains("the key moved from"));
    EXPECT_FALSE(std::filesystem::exists(key()));
    EXPECT_TRUE(keyring_has_key());
    // The next run reads the key from the keyring.
    EXPECT_EQ(SecretStore(file(), key(), keyring()).get("com.pelumo.reader_token"), kGateToken);
    EXPECT_FALSE(std::filesystem::exists(key()));
    // A copy of the data folder alone opens nothing.
    log_->clear();
    // Opened without a keyring and with the key file gone, the store has to make a new key, which
    // does not fit. This comes last because it changes the folder.
    SecretStore copy(file(), key());
    EXPECT_FALSE(copy.has("logic_Token"));
    EXPECT_TRUE(log_->contains("does not open with this key"));
}

TEST_F(SecretKeyring, ANewKeyIsMadeInTheKeyringAndNoFileIsWritten) {
    {
        SecretStore s(file(), key(), keyring());
        ASSERT_TRUE(s.usable());
        EXPECT_TRUE(s.key_in_keyring());
        ASSERT_TRUE(s.set("logic_Token", kLogicToken));
        ASSERT_TRUE(s.save());
    }
    EXPECT_FALSE(std::filesystem::exists(key()));
    EXPECT_TRUE(log_->contains("made a new key in the desktop keyring"));
    SecretStore again(file(), key(), keyring());
    EXPECT_EQ(again.get("logic_Token"), kLogicToken);
    // The log still covers both stores, so a count of one shows that the second reused the key.
    EXPECT_EQ(log_->count("made a new key"), 1u);
}

// A build without the keyring's module: the session has a keyring, but it cannot be asked; that
// is logged once, and the key stays in the owner-only file as without a keyring.
TEST_F(SecretKeyring, WithoutItsModuleTheKeyStaysInTheFile) {
    // In the normal run this starts the same test again in a process without the modules and
    // passes on its result. Only that second process goes on to the checks below.
    if (!testing::running_without_modules()) {
        const testing::ProcessResult r =
            testing::rerun_without_modules("SecretKeyring.WithoutItsModuleTheKeyStaysInTheFile");
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return;
    }
    {
        // The session object exists even without the module; asking it for the key fails, and the
        // store turns to the file.
        SecretStore s(file(), key(), keyring());
        ASSERT_TRUE(s.usable());
        EXPECT_FALSE(s.key_in_keyring());
        ASSERT_TRUE(s.set("logic_Token", kLogicToken));
        ASSERT_TRUE(s.save());
    }
    EXPECT_EQ(log_->count("keyring: the desktop keyring is not available: the module "
                          "libpelumo-keyring.so is not installed"),
              1u)
        << ::testing::PrintToString(log_->messages());
    EXPECT_TRUE(log_->contains("the desktop keyring cannot be used"));
    EXPECT_EQ(file_mode(key()), 0600u);
    // The next store also gets a keyring that cannot answer, and still finds the key in the file.
    EXPECT_EQ(SecretStore(file(), key(), keyring()).get("logic_Token"), kLogicToken);
}

}  // namespace
}  // namespace pelumo
