// Loading a code module from bytes: only the exact bytes signed with the configured key load,
// from memory, and only with this app's interface version; every refusal names its cause.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup/hot_code_help.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, so a caller that
// depends on the content has to check the size.
std::vector<std::byte> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// A fresh random signing pair for each object, so two Keys never stand for the same signer.
// libsodium must be initialised first, which is why the tests begin with sodium_init; it returns 1
// when an earlier test already did so, hence the check for >= 0.
struct Key {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Key() { crypto_sign_keypair(pk, sk); }
    std::string hex() const {
        // Two digits for each byte and the closing NUL: 32 key bytes need 65 characters.
        char out[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(out, sizeof out, pk, sizeof pk);
        return out;
    }
    std::vector<std::byte> sign(const std::vector<std::byte>& bytes) const {
        std::vector<std::byte> sig(crypto_sign_BYTES);
        // The signature is detached, so the module's bytes stay as they are. The length output can
        // be null because the vector already has the fixed signature size.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             sk);
        return sig;
    }
};

const fs::path kGood = PROBE_MODULE;
const fs::path kOtherVersion = PROBE_MODULE_OTHER_VERSION;

TEST(HotCode, TheSignedModuleLoadsFromMemoryAndStartsItsInstance) {
    ASSERT_EQ(sodium_init() >= 0, true);
    const Key key;
    const auto bytes = ReadBytes(kGood);
    // Catches a missing or empty probe file here, before it could look like a loading failure.
    ASSERT_GT(bytes.size(), 1000u);
    Tool::HotCodeHelp help;
    bool finished = false;
    std::string why;
    ASSERT_TRUE(
        help.LoadHotCodeModule([&] { finished = true; }, bytes, key.sign(bytes), key.hex(), why))
        << why;
    // Checked straight after the call: the callback has to run before LoadHotCodeModule returns.
    EXPECT_TRUE(finished);
    ASSERT_NE(help.appdomain.entry, nullptr);
    auto alive = reinterpret_cast<int (*)()>(help.appdomain.module->symbol("probe_alive"));
    ASSERT_NE(alive, nullptr);
    {
        // The probe's start returns null for false, so true is needed to get an instance. The
        // inner scope destroys it while `help` still holds the module, whose code contains the
        // destructor and the counter that alive() reads.
        std::unique_ptr<pelumo::LogicInstance> instance(help.appdomain.entry->start(true));
        EXPECT_EQ(alive(), 1);
    }
    EXPECT_EQ(alive(), 0) << "the instance is destroyed by the code that made it";
}

struct Refusal {
    const char* name;
    // Changes the module's bytes, its signature or the key after signing.
    void (*spoil)(std::vector<std::byte>& bytes, std::vector<std::byte>& signature,
                  std::string& key_hex);
    const char* cause;
};

// Each entry spoils one thing and leaves the others valid, so the cause can only come from that.
// The second entry swaps the configured key, not the signature, and the 64 'z' characters have the
// right length so that only the digits are wrong.
const Refusal kRefusals[] = {
    {"one bit of the module changed",
     [](auto& bytes, auto&, auto&) { bytes[bytes.size() / 2] ^= std::byte{0x10}; },
     "the signature does not match"},
    {"signed by another key", [](auto&, auto&, auto& key) { key = Key().hex(); },
     "the signature does not match"},
    {"truncated", [](auto& bytes, auto&, auto&) { bytes.resize(bytes.size() - 100); },
     "the signature does not match"},
    {"signature cut short", [](auto&, auto& sig, auto&) { sig.resize(10); },
     "the signature has 10"},
    {"no key configured", [](auto&, auto&, auto& key) { key.clear(); },
     "no public key is configured"},
    {"a key that is not hex", [](auto&, auto&, auto& key) { key = std::string(64, 'z'); },
     "not 64 hexadecimal digits"},
};

TEST(HotCode, EveryDamagedModuleIsRefusedWithItsCause) {
    ASSERT_EQ(sodium_init() >= 0, true);
    const Key key;
    const auto original = ReadBytes(kGood);
    for (const Refusal& r : kRefusals) {
        // Fresh copies for each case, signed before spoiling, so no damage carries over to the
        // next.
        auto bytes = original;
        auto signature = key.sign(original);
        std::string key_hex = key.hex();
        r.spoil(bytes, signature, key_hex);
        Tool::HotCodeHelp help;
        bool finished = false;
        std::string why;
        EXPECT_FALSE(
            help.LoadHotCodeModule([&] { finished = true; }, bytes, signature, key_hex, why))
            << r.name;
        // Finding the cause in the message shows that the intended check refused the module and
        // not some other one.
        EXPECT_NE(why.find(r.cause), std::string::npos) << r.name << ": " << why;
        EXPECT_FALSE(finished) << r.name;
        EXPECT_FALSE(help.appdomain.module) << r.name;
    }
}

TEST(HotCode, AModuleOfAnotherInterfaceVersionIsRefusedThoughSigned) {
    ASSERT_EQ(sodium_init() >= 0, true);
    const Key key;
    const auto bytes = ReadBytes(kOtherVersion);
    Tool::HotCodeHelp help;
    std::string why;
    // The signature is valid here, so the version is what stops the module. The callback is empty
    // because a refusal must not call it.
    EXPECT_FALSE(help.LoadHotCodeModule({}, bytes, key.sign(bytes), key.hex(), why));
    EXPECT_NE(why.find("interface version 999"), std::string::npos) << why;
    EXPECT_FALSE(help.appdomain.module);
}

TEST(HotCode, BytesThatAreNoModuleAreRefusedByTheLoader) {
    ASSERT_EQ(sodium_init() >= 0, true);
    const Key key;
    const std::string text = "not a shared library";
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    Tool::HotCodeHelp help;
    std::string why;
    // Signing the text properly gets it past the signature check, so the refusal has to come from
    // the loader itself.
    EXPECT_FALSE(help.LoadHotCodeModule({}, bytes, key.sign(bytes), key.hex(), why));
    EXPECT_NE(why.find("the module does not load"), std::string::npos) << why;
}

}  // namespace
