// The platform services of one run, made together from the command line: the configuration, the
// two folders, the stored settings, the secret store and the device facts. The app makes one
// Platform at start-up and hands its parts to whoever needs them; nothing here is global.
//
// Files in the data folder: "settings.json" (stored settings), "secrets.bin" and "secrets.key"
// (the secret store and its key), "device_id".
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/app_config.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/secret_store.h"
#include "engine/platform/stored_settings.h"

namespace pelumo {

struct PlatformOptions {
    FolderChoice folders;   // --data-dir, --cache-dir
    ConfigChoice config;    // --config, --server, --ca-file
    bool headless = false;  // addresses are logged instead of opened
};

class Platform {
public:
    // Everything, or an error message for the user (bad configuration, folders that cannot be
    // made). A damaged settings or secrets file is not an error: it is logged and set aside.
    static std::unique_ptr<Platform> open(const PlatformOptions& options, std::string& error);

    const AppConfig& config() const { return config_; }
    const Folders& folders() const { return folders_; }
    StoredSettings& settings() { return settings_; }
    SecretStore& secrets() { return secrets_; }
    Device& device() { return device_; }

private:
    Platform(AppConfig config, Folders folders, bool headless);

    AppConfig config_;
    Folders folders_;
    StoredSettings settings_;
    SecretStore secrets_;
    Device device_;
};

// Moves a credential that an older version kept in the plain stored settings into the secret
// store: the secret is saved first and only then deleted from the settings, so a crash in between
// leaves it in both places, never in neither. A value already in the secret store wins. True when
// the key is (now) only in the secret store; false, with a log line, when the move failed.
bool move_setting_to_secrets(StoredSettings& settings, SecretStore& secrets, std::string_view key);

}  // namespace pelumo
