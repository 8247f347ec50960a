#include "engine/platform/platform.h"

#include "engine/core/log.h"

namespace pelumo {
namespace {

std::unique_ptr<UrlOpener> make_opener(bool headless) {
    if (headless)
        return std::make_unique<HeadlessUrlOpener>();
    return std::make_unique<SystemUrlOpener>();
}

}  // namespace

Platform::Platform(AppConfig config, Folders folders, bool headless)
    : config_(std::move(config)),
      folders_(std::move(folders)),
      settings_(folders_.data / "settings.json"),
      // Headless runs (tests, scripted runs, machines without a desktop) keep the key in the file.
      secrets_(folders_.data / "secrets.bin", folders_.data / "secrets.key",
               headless ? nullptr : Keyring::open_session()),
      device_(config_, folders_, make_opener(headless)) {}

std::unique_ptr<Platform> Platform::open(const PlatformOptions& options, std::string& error) {
    AppConfigResult config = load_app_config(options.config);
    if (!config.config) {
        error = config.error;
        return nullptr;
    }
    FoldersResult folders = prepare_folders(options.folders);
    if (!folders.folders) {
        error = folders.error;
        return nullptr;
    }
    return std::unique_ptr<Platform>(
        new Platform(std::move(*config.config), std::move(*folders.folders), options.headless));
}

bool move_setting_to_secrets(StoredSettings& settings, SecretStore& secrets, std::string_view key) {
    if (!settings.has(key))
        return true;
    if (!secrets.has(key)) {
        if (!secrets.set(key, settings.get_string(key)) || !secrets.save()) {
            Log::error("\"" + std::string(key) +
                       "\" stays in the stored settings: the secret store could not take it");
            return false;
        }
    }
    settings.remove(key);
    return settings.save();
}

}  // namespace pelumo
