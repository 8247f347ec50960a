// `CodeModule`: a shared library handed over as bytes (a downloaded code module), checked and
// loaded without ever being written to a file that others could swap: the bytes are verified
// against a detached Ed25519 signature and the configured public key first, then copied into an
// anonymous, sealed memory file, which is what the dynamic loader opens. The module stays loaded
// while the object lives; unload it only after everything it made has been destroyed.
//
//   std::string why;
//   auto module = CodeModule::load(bytes, signature, public_key_hex, why);
//   if (!module) Log::error("the code module is refused: " + why);
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace pelumo {

class CodeModule {
public:
    ~CodeModule();
    CodeModule(const CodeModule&) = delete;
    CodeModule& operator=(const CodeModule&) = delete;

    // Whether `signature` (64 bytes) signs exactly `bytes` under `public_key_hex` (64 hexadecimal
    // digits); otherwise false with the reason in `why`.
    static bool verify(std::span<const std::byte> bytes, std::span<const std::byte> signature,
                       const std::string& public_key_hex, std::string& why);
    // Verifies, then loads; null with the reason in `why`. An empty key trusts nothing.
    static std::unique_ptr<CodeModule> load(std::span<const std::byte> bytes,
                                            std::span<const std::byte> signature,
                                            const std::string& public_key_hex, std::string& why);

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    std::size_t size() const { return size_; }

private:
    CodeModule() = default;
    void* handle_ = nullptr;
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace pelumo
