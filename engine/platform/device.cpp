/*
 * Settles the device's facts at construction and answers from them afterwards. The device id comes
 * from its file when that holds a valid one; otherwise a random id is made and stored, and a run
 * that cannot read or store the file continues with an id held in memory. Reachability is worked
 * out on each call from the current network interfaces, and quitting needs a handler installed
 * beforehand.
 */
#include "engine/platform/device.h"

#include <sodium.h>

#include <array>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"
#include "engine/platform/network_reachability.h"

namespace pelumo {
namespace {

constexpr std::size_t kIdBytes = 16;

// Accepts just the form new_device_id() makes, so upper-case digits or another length count as
// damage and lead to a new id.
bool is_device_id(std::string_view text) {
    if (text.size() != kIdBytes * 2)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string new_device_id() {
    std::array<unsigned char, kIdBytes> raw{};
    randombytes_buf(raw.data(), raw.size());
    // 16 bytes make 32 digits, and sodium_bin2hex() also writes a closing NUL, hence 33 places;
    // the returned string leaves the NUL out.
    std::array<char, kIdBytes * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    return std::string(hex.data(), kIdBytes * 2);
}

}  // namespace

std::string_view platform_kind_name(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Android:
            return "android";
        case PlatformKind::IOS:
            return "ios";
        case PlatformKind::LinuxDesktop:
            // Leaving the switch without a default lets the compiler warn about a new kind that
            // has no case, while the return below still covers every path.
            break;
    }
    return "linux";
}

Device::Device(const AppConfig& config, Folders folders, std::unique_ptr<UrlOpener> opener)
    : package_id_(config.package_id.empty() ? std::string(AppConfig::kDefaultPackageId)
                                            : config.package_id),
      version_(config.version),
      loopback_counts_(config.servers_on_loopback()),
      folders_(std::move(folders)),
      opener_(opener ? std::move(opener) : std::make_unique<HeadlessUrlOpener>()) {
    // This must come before load_device_id(), which may draw random bytes from the library.
    if (sodium_init() < 0)
        Log::error("device: libsodium could not start");
    load_device_id();
}

void Device::load_device_id() {
    const std::filesystem::path file = folders_.data / "device_id";
    FileReadResult read = read_whole_file(file);
    if (read.status == FileReadResult::Status::Ok) {
        // The file is written with a closing newline, so line ends are stripped before the check;
        // other white space makes the id invalid.
        std::string text = read.bytes;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (is_device_id(text)) {
            device_id_ = text;
            return;
        }
        Log::warn("device: " + file.string() + " does not hold a device id; making a new one");
    } else if (read.status == FileReadResult::Status::Failed) {
        // Never replace a file that merely could not be read: the id in it may come back.
        Log::error("device: " + read.error + "; this run uses a device id of its own");
        device_id_ = new_device_id();
        return;
    }
    std::string fresh = new_device_id();
    FileWriteResult written;
    // A missing file is created without replacing, so two processes starting together end up
    // sharing one id. A damaged file needs the replacing write, since creation would be refused
    // because the file exists.
    if (read.status == FileReadResult::Status::Missing) {
        FileCreateResult made = create_file_atomically(file, fresh + "\n", 0600);
        if (made.existed) {
            load_device_id();  // another process made it just now: use theirs
            return;
        }
        written.ok = made.ok;
        written.error = made.error;
    } else {
        written = write_file_atomically(file, fresh + "\n", 0600);
    }
    if (!written.ok) {
        Log::error("device: the device id could not be kept (" + written.error +
                   "); this run uses one of its own");
    }
    // Reached even when storing failed, so the device has an id in either case.
    device_id_ = std::move(fresh);
}

bool Device::network_reachable() const {
    if (network_off_)
        return false;
    // The qualification is needed because this member hides the free function of the same name.
    return pelumo::network_reachable(list_net_interfaces(), loopback_counts_);
}

void Device::quit() {
    if (!quit_) {
        Log::error("device: quit asked for, but the app installed no way to quit");
        return;
    }
    quit_();
}

}  // namespace pelumo
