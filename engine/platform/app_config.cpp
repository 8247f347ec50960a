/*
 * Builds the application's configuration from defaults or a JSON file, then lays command-line
 * choices over it. load_app_config runs the whole sequence: read_app_config fetches the file and
 * passes its bytes to parse_app_config, which checks each known key before storing it. The first
 * problem ends the work, and the result then holds an error text and no configuration. url_host
 * serves both the address check and the loopback test.
 */
#include "engine/platform/app_config.h"

#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"

namespace pelumo {
namespace {

using nlohmann::json;

// The comparison is case-sensitive, so a scheme in capitals is refused.
bool has_web_scheme(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// An error text for an address that is not http(s)://host..., empty when it is one.
std::string check_address(std::string_view url) {
    if (!has_web_scheme(url))
        return "must start with http:// or https://";
    if (url_host(url).empty())
        return "names no host";
    for (char c : url) {
        // The cast matters where char is signed: bytes of 0x80 and above would be negative there
        // and be refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return "must not contain spaces or control characters";
        }
    }
    return {};
}

// A closing slash lets callers append a relative path directly, as point_at_server does with
// "web/".
std::string with_slash(std::string url) {
    if (url.empty() || url.back() != '/')
        url.push_back('/');
    return url;
}

bool is_hex_key(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

}  // namespace

// Strips, in this order, the scheme, everything after the authority, the user part and the port.
// Gives an empty string when there is no "://" or a bracket is left open.
std::string url_host(std::string_view url) {
    std::size_t start = url.find("://");
    if (start == std::string_view::npos)
        return {};
    std::string_view rest = url.substr(start + 3);
    // Cutting here first keeps an '@' or ':' in the path or query from being taken for part of the
    // authority.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // An IPv6 host contains colons itself, so it must be taken out before the port split below:
    // [::1]:8080 gives ::1.
    if (rest.starts_with("[")) {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return {};
        return std::string(rest.substr(1, close - 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

// Returns an empty string on success. The address is checked before any field is written, so a
// refused one leaves the configuration as it was. On success all six addresses are replaced,
// whatever they held.
std::string AppConfig::point_at_server(std::string_view url) {
    if (std::string problem = check_address(url); !problem.empty()) {
        return "--server " + std::string(url) + ": the address " + problem;
    }
    std::string base = with_slash(std::string(url));
    gateway_url = logic_url = dev_url = base;
    website_url = webapp_url = base + "web/";
    catalog_url = base + "content/catalog.json";
    return {};
}

// Compares the host text without resolving names. All six addresses must pass: one other host, or
// one address that yields no host, makes the answer false.
bool AppConfig::servers_on_loopback() const {
    for (const std::string* url :
         {&gateway_url, &logic_url, &dev_url, &website_url, &webapp_url, &catalog_url}) {
        std::string host = url_host(*url);
        bool loopback = host == "localhost" || host == "::1" || host.starts_with("127.");
        if (!loopback)
            return false;
    }
    return true;
}

// Keys absent from the text keep the defaults of AppConfig. Values are gathered in a local
// `config` that reaches the result only after the last key has passed, so an error never comes
// with a half-filled configuration.
AppConfigResult parse_app_config(std::string_view text, std::string_view source,
                                 const std::filesystem::path& base_dir) {
    AppConfigResult result;
    const std::string where(source);
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // also numbers too large to hold
        result.error = "configuration " + where + " is not valid JSON: " + e.what();
        return result;
    }
    if (!doc.is_object()) {
        result.error = "configuration " + where + " must be a JSON object";
        return result;
    }
    AppConfig config;
    // One row ties a JSON key to the string member it fills; `kind` selects the checks and
    // adjustments made in the switch below.
    struct Field {
        const char* key;
        std::string AppConfig::*member;
        enum { Base, Address, Text, Path, Key } kind;
    };
    // The array size must match the number of rows. Too few rows would leave entries with a null
    // key, which the lookup would then compare as a string.
    const std::array<Field, 10> fields{{
        {"gateway_url", &AppConfig::gateway_url, Field::Base},
        {"logic_url", &AppConfig::logic_url, Field::Base},
        {"dev_url", &AppConfig::dev_url, Field::Base},
        {"website_url", &AppConfig::website_url, Field::Base},
        {"webapp_url", &AppConfig::webapp_url, Field::Base},
        {"catalog_url", &AppConfig::catalog_url, Field::Address},
        {"package_id", &AppConfig::package_id, Field::Text},
        {"version", &AppConfig::version, Field::Text},
        {"ca_file", &AppConfig::ca_file, Field::Path},
        {"module_public_key", &AppConfig::module_public_key, Field::Key},
    }};
    // Fills in the error and returns a copy of `result`, whose config is still unset, so callers
    // can return it directly.
    auto bad = [&](const std::string& key, const std::string& why) {
        result.error = "configuration " + where + ": \"" + key + "\" " + why;
        return result;
    };
    // `max` is inclusive: with 24 * 3600, the value 86400 is accepted and 86401 is refused.
    struct Number {
        const char* key;
        std::uint64_t AppConfig::*member;
        std::uint64_t max;
    };
    const std::array<Number, 5> numbers{{
        {"max_reply_bytes", &AppConfig::max_reply_bytes, 1ull << 40},
        {"min_transfer_rate", &AppConfig::min_transfer_rate, 1ull << 40},
        {"transfer_rate_window", &AppConfig::transfer_rate_window, 24 * 3600},
        {"request_time_limit", &AppConfig::request_time_limit, 24 * 3600},
        {"download_time_limit", &AppConfig::download_time_limit, 24 * 3600},
    }};
    for (const auto& [key, value] : doc.items()) {
        const Number* number = nullptr;
        for (const Number& n : numbers) {
            if (key == n.key)
                number = &n;
        }
        if (number) {
            // The type test comes first because get would throw on a string, and the try block
            // above no longer applies. It also refuses -1 and 1.5.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > number->max) {
                return bad(key, "must be a whole number from 0 to " + std::to_string(number->max));
            }
            config.*(number->member) = value.get<std::uint64_t>();
            continue;
        }
        // A value that is not a string equals neither word, so it ends in the same error without a
        // type test.
        if (key == "code_loading") {
            if (value == "linked") {
                config.code_loading = CodeLoading::Linked;
            } else if (value == "module") {
                config.code_loading = CodeLoading::Module;
            } else {
                return bad(key, "must be \"linked\" or \"module\"");
            }
            continue;
        }
        const Field* field = nullptr;
        for (const Field& f : fields) {
            if (key == f.key)
                field = &f;
        }
        // An unknown key is only logged, so a file with extra settings still loads.
        if (!field) {
            Log::warn("configuration " + where + ": unknown key \"" + key + "\" ignored");
            continue;
        }
        // Needed before the get below, which throws on other types.
        if (!value.is_string())
            return bad(key, "must be a string");
        std::string text_value = value.get<std::string>();
        switch (field->kind) {
            case Field::Base:
            case Field::Address:
                if (std::string problem = check_address(text_value); !problem.empty()) {
                    return bad(key, problem);
                }
                // Only Base addresses get the slash; an Address such as the catalogue's names a
                // file, which a slash would change.
                if (field->kind == Field::Base)
                    text_value = with_slash(std::move(text_value));
                break;
            case Field::Text:
                if (text_value.empty())
                    return bad(key, "must not be empty");
                break;
            case Field::Path:
                // With base_dir /etc/app, "certs/../ca.pem" becomes /etc/app/ca.pem. An empty path
                // stays empty, as joining it would yield the directory itself.
                if (!text_value.empty() && std::filesystem::path(text_value).is_relative() &&
                    !base_dir.empty()) {
                    text_value = (base_dir / text_value).lexically_normal().string();
                }
                break;
            // Empty is accepted and means no key is set; the length and digit rules hold for other
            // values.
            case Field::Key:
                if (!text_value.empty() && !is_hex_key(text_value)) {
                    return bad(key, "must be 64 hexadecimal digits (an Ed25519 public key)");
                }
                break;
        }
        config.*(field->member) = std::move(text_value);
    }
    result.config = std::move(config);
    return result;
}

// Relative paths inside the file are resolved against the file's own directory. For a bare file
// name that directory is empty, and they stay as written.
AppConfigResult read_app_config(const std::filesystem::path& file) {
    FileReadResult read = read_whole_file(file);
    if (read.status != FileReadResult::Status::Ok) {
        AppConfigResult result;
        result.error = read.status == FileReadResult::Status::Missing
                           ? "configuration " + file.string() + " does not exist"
                           : "configuration: " + read.error;
        return result;
    }
    return parse_app_config(read.bytes, file.string(), file.parent_path());
}

// Without a config file the defaults are the starting point. An empty field in `choice` means not
// given and leaves the current value alone.
AppConfigResult load_app_config(const ConfigChoice& choice) {
    AppConfigResult result = choice.config_file.empty() ? AppConfigResult{AppConfig{}, {}}
                                                        : read_app_config(choice.config_file);
    if (!result.config)
        return result;
    // Applied after the file so that one server address overrides every address the file set.
    if (!choice.server.empty()) {
        if (std::string problem = result.config->point_at_server(choice.server); !problem.empty()) {
            return {std::nullopt, problem};
        }
    }
    // Stored as given: unlike a path in the file, it is not resolved against the file's directory.
    if (!choice.ca_file.empty())
        result.config->ca_file = choice.ca_file;
    // Unlike an unknown key in the file, an unknown word here is an error, and the configuration
    // built so far is discarded.
    if (choice.code_loading == "linked")
        result.config->code_loading = CodeLoading::Linked;
    else if (choice.code_loading == "module")
        result.config->code_loading = CodeLoading::Module;
    else if (!choice.code_loading.empty())
        return {std::nullopt, "--code-loading takes linked or module, not " + choice.code_loading};
    if (!choice.module_public_key.empty())
        result.config->module_public_key = choice.module_public_key;
    return result;
}

}  // namespace pelumo
