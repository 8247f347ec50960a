/*
 * Checks a shared library's signature and loads the library from a sealed memory file. load()
 * calls verify() before anything else, so bytes that fail the check never reach the dynamic
 * loader. The object owns both the memory file's descriptor and the library handle, so addresses
 * from symbol() hold only while it lives.
 */
#include "engine/platform/code_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelumo {

namespace {

bool write_all(int fd, std::span<const std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying without progress could loop forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// This also runs when load() gives up halfway, so each member is tested: after a failed seal, for
// example, the descriptor is open but there is no handle.
CodeModule::~CodeModule() {
    if (handle_)
        ::dlclose(handle_);
    if (fd_ >= 0)
        ::close(fd_);
}

bool CodeModule::verify(std::span<const std::byte> bytes, std::span<const std::byte> signature,
                        const std::string& public_key_hex, std::string& why) {
    // sodium_init() returns 1 when the library is already started, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        why = "the signature library does not start";
        return false;
    }
    if (public_key_hex.empty()) {
        why = "no public key is configured for code modules (module_public_key)";
        return false;
    }
    std::vector<unsigned char> key(crypto_sign_PUBLICKEYBYTES);
    std::size_t key_len = 0;
    // Too many digits overflow the 32-byte buffer and fail the decoding; too few are caught by the
    // length test, as 62 digits give only 31 bytes.
    if (sodium_hex2bin(key.data(), key.size(), public_key_hex.data(), public_key_hex.size(),
                       nullptr, &key_len, nullptr) != 0 ||
        key_len != crypto_sign_PUBLICKEYBYTES) {
        why = "the configured public key is not 64 hexadecimal digits";
        return false;
    }
    // The verify call below takes no signature length and reads 64 bytes, so a shorter span must
    // be turned away first.
    if (signature.size() != crypto_sign_BYTES) {
        why = "the signature has " + std::to_string(signature.size()) + " bytes, not " +
              std::to_string(crypto_sign_BYTES);
        return false;
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), key.data()) != 0) {
        why = "the signature does not match the module's bytes and the configured key";
        return false;
    }
    return true;
}

std::unique_ptr<CodeModule> CodeModule::load(std::span<const std::byte> bytes,
                                             std::span<const std::byte> signature,
                                             const std::string& public_key_hex, std::string& why) {
    if (!verify(bytes, signature, public_key_hex, why))
        return nullptr;
    // The constructor is private, which rules out make_unique. From here on an early return
    // destroys the object and releases what it holds so far.
    std::unique_ptr<CodeModule> module(new CodeModule());
    module->size_ = bytes.size();
    // Without MFD_ALLOW_SEALING the seals below would be refused. MFD_CLOEXEC keeps the descriptor
    // out of programs this process starts.
    module->fd_ = ::memfd_create("pelumo-code-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (module->fd_ < 0) {
        why = std::string("no memory file for the module: ") + std::strerror(errno);
        return nullptr;
    }
    // Copying has to be finished before sealing, because the write seal refuses further writes.
    if (!write_all(module->fd_, bytes)) {
        why = std::string("the module cannot be copied into memory: ") + std::strerror(errno);
        return nullptr;
    }
    // Nothing can change the verified bytes between here and the loader.
    if (::fcntl(module->fd_, F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        why = std::string("the module's memory file cannot be sealed: ") + std::strerror(errno);
        return nullptr;
    }
    // dlopen() wants a path, and this one names the open memory file: descriptor 7 becomes
    // "/proc/self/fd/7".
    const std::string path = "/proc/self/fd/" + std::to_string(module->fd_);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the module's symbols from resolving those of libraries loaded later.
    module->handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->handle_) {
        // Read once and kept, because dlerror() clears the message as it returns it.
        const char* error = ::dlerror();
        why = std::string("the module does not load: ") + (error ? error : "unknown error");
        return nullptr;
    }
    return module;
}

void* CodeModule::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace pelumo
