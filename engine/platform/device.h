// Facts about the device and the installed app, and the few things the app asks of the platform:
// the package identifier and version string (from the configuration), the platform kind, a unique
// device identifier (random, made once and kept in the data folder), network reachability, the
// data and cache folders, opening an address, and quitting (through a handler the app installs).
// The app makes one Device and passes it to whoever needs it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/app_config.h"
#include "engine/platform/folders.h"
#include "engine/platform/url_opener.h"

namespace pelumo {

enum class PlatformKind { LinuxDesktop, Android, IOS };

// "linux", "android", "ios".
std::string_view platform_kind_name(PlatformKind kind);

// The platform this build runs on.
constexpr PlatformKind current_platform_kind() {
#if defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__)
    return PlatformKind::IOS;
#else
    return PlatformKind::LinuxDesktop;
#endif
}

class Device {
public:
    // Reads or makes the device identifier in `folders.data` (file "device_id").
    Device(const AppConfig& config, Folders folders, std::unique_ptr<UrlOpener> opener);

    const std::string& package_id() const { return package_id_; }
    const std::string& version() const { return version_; }
    PlatformKind platform() const { return current_platform_kind(); }
    // 32 lower-case hexadecimal digits; the same on every run of this data folder.
    const std::string& device_id() const { return device_id_; }
    // Looked up afresh on every call (see network_reachability.h); false while switched off.
    bool network_reachable() const;
    // Makes the device report no network for this run, as if it were in flight mode (scripted
    // runs and tests); the HTTP client is not affected.
    void set_network_switched_off(bool off) { network_off_ = off; }
    bool network_switched_off() const { return network_off_; }
    const std::filesystem::path& data_folder() const { return folders_.data; }
    const std::filesystem::path& cache_folder() const { return folders_.cache; }

    bool open_url(std::string_view url) { return opener_->open(url); }
    UrlOpener& url_opener() { return *opener_; }

    // Quitting is the app's to do (it ends the frame loop); it installs how.
    void set_quit_handler(std::function<void()> handler) { quit_ = std::move(handler); }
    void quit();

private:
    void load_device_id();

    std::string package_id_;
    std::string version_;
    bool loopback_counts_;
    Folders folders_;
    std::unique_ptr<UrlOpener> opener_;
    std::string device_id_;
    std::function<void()> quit_;
    bool network_off_ = false;
};

}  // namespace pelumo
