// The app's configuration: where its servers are, who it says it is, and how it loads its logic.
// Built-in defaults point every server at the reference server on loopback; a JSON file
// (`--config FILE`) overrides any of them, and `--server URL` points every base address at one
// server. The keys are described in docs/config.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelumo {

// How the app's logic is started: linked into the app, or loaded as a signed code module.
enum class CodeLoading { Linked, Module };

struct AppConfig {
    static constexpr std::string_view kDefaultServer = "http://127.0.0.1:8080/";
    static constexpr std::string_view kDefaultPackageId = "com.pelumo.reader";
    static constexpr std::string_view kDefaultVersion = "1.0.0";

    // Base addresses end with "/"; a request's address is the base followed by its path.
    std::string gateway_url{kDefaultServer};                         // the account gateway
    std::string logic_url{kDefaultServer};                           // the logic server
    std::string dev_url{kDefaultServer};                             // the development logic server
    std::string website_url = std::string(kDefaultServer) + "web/";  // policy pages
    std::string webapp_url = std::string(kDefaultServer) + "web/";   // service pages
    std::string catalog_url = std::string(kDefaultServer) + "content/catalog.json";
    std::string package_id{kDefaultPackageId};
    std::string version{kDefaultVersion};
    std::string ca_file;  // empty: the system's certificate authorities
    CodeLoading code_loading = CodeLoading::Linked;
    std::string module_public_key;  // Ed25519, 64 hex digits; empty: no module is trusted

    // What one transfer may cost: the largest reply kept in memory (bytes), the lowest average
    // rate (bytes a second) over a window (seconds, 0 turns that rule off), and the time limits
    // (seconds, 0 for none) of a request and of a download to a file.
    std::uint64_t max_reply_bytes = 64ull * 1024 * 1024;
    std::uint64_t min_transfer_rate = 1024;
    std::uint64_t transfer_rate_window = 30;
    std::uint64_t request_time_limit = 120;
    std::uint64_t download_time_limit = 1800;

    // Points the gateway, logic, development, web and catalogue addresses at one server
    // ("http://127.0.0.1:PORT"): web pages below "web/", the catalogue at
    // "content/catalog.json". Returns an error text, empty on success (nothing changes on error).
    std::string point_at_server(std::string_view url);

    // True when every server address names this machine (127.0.0.0/8, ::1 or "localhost").
    bool servers_on_loopback() const;
};

struct AppConfigResult {
    std::optional<AppConfig> config;
    std::string error;  // a message for the user when the configuration is unusable
};

// Reads a JSON configuration over the built-in defaults. `source` names it in messages; a
// relative "ca_file" is taken from `base_dir`. Unknown keys are logged as warnings and ignored.
AppConfigResult parse_app_config(std::string_view text, std::string_view source,
                                 const std::filesystem::path& base_dir = {});
AppConfigResult read_app_config(const std::filesystem::path& file);

struct ConfigChoice {
    std::string config_file;          // empty: the built-in defaults
    std::string server;               // empty: the addresses of the configuration
    std::string ca_file;              // empty: the configuration's
    std::string code_loading{};       // "linked" or "module"; empty: the configuration's
    std::string module_public_key{};  // empty: the configuration's
};

// The configuration of a run: defaults, then the file, then --server, --ca-file, --code-loading
// and --module-key.
AppConfigResult load_app_config(const ConfigChoice& choice);

// The host of an http or https address ("127.0.0.1", "::1", "example.org"), empty when there is
// none.
std::string url_host(std::string_view url);

}  // namespace pelumo
