// The time from the code module's downloaded bytes to its entry: the signature check over the
// exact bytes, the copy into a sealed memory file, loading it from there, the entry's look-up and
// the interface version check (what the start screen does in the frame the download completes),
// and the signature check alone. The module is the one the build makes, signed here with a key
// made for the run. Each round unloads the module again.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup/hot_code_help.h"

namespace {

struct SignedModule {
    std::vector<std::byte> bytes;
    std::vector<std::byte> signature;
    std::string key_hex;

    SignedModule() {
        if (sodium_init() < 0)
            return;
        std::ifstream in(LOGIC_MODULE, std::ios::binary);
        std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
        bytes.resize(chars.size());
        std::memcpy(bytes.data(), chars.data(), chars.size());
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        signature.resize(crypto_sign_BYTES);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             sk);
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
        key_hex = hex;
    }
};

const SignedModule& Module() {
    static const SignedModule module;
    return module;
}

void BM_VerifyAndLoadModule(benchmark::State& state) {
    const SignedModule& m = Module();
    if (m.bytes.empty()) {
        state.SkipWithError("the code module is not built");
        return;
    }
    for (auto _ : state) {
        Tool::HotCodeHelp help;
        std::string why;
        bool loaded = false;
        if (!help.LoadHotCodeModule([&] { loaded = true; }, m.bytes, m.signature, m.key_hex, why) ||
            !loaded) {
            state.SkipWithError(("the module did not load: " + why).c_str());
            return;
        }
        benchmark::DoNotOptimize(help.appdomain.entry);
        state.PauseTiming();
        help.Dispose();
        state.ResumeTiming();
    }
    state.counters["module_bytes"] = static_cast<double>(m.bytes.size());
}
BENCHMARK(BM_VerifyAndLoadModule)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_VerifySignatureOnly(benchmark::State& state) {
    const SignedModule& m = Module();
    if (m.bytes.empty()) {
        state.SkipWithError("the code module is not built");
        return;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    sodium_hex2bin(pk, sizeof pk, m.key_hex.c_str(), m.key_hex.size(), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        const int ok = crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(m.signature.data()),
            reinterpret_cast<const unsigned char*>(m.bytes.data()), m.bytes.size(), pk);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_VerifySignatureOnly)->Unit(benchmark::kMillisecond);

}  // namespace
