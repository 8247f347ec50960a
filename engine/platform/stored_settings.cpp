#include "engine/platform/stored_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"

namespace pelumo {
namespace {

using nlohmann::json;

bool valid_utf8(std::string_view text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

StoredSettings::StoredSettings(std::filesystem::path file) : file_(std::move(file)) {
    remove_stale_temporaries(file_);
    load();
}

void StoredSettings::load() {
    FileReadResult read = read_whole_file(file_);
    if (read.status == FileReadResult::Status::Missing)
        return;
    std::string problem;
    std::map<std::string, Value, std::less<>> loaded;
    if (read.status == FileReadResult::Status::Failed) {
        // An unreadable file is not set aside: it may be a passing fault, not damage.
        Log::error("stored settings: " + read.error + "; starting with defaults");
        return;
    }
    json doc = json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        problem = "not valid JSON";
    } else if (!doc.is_object()) {
        problem = "not a JSON object";
    }
    auto take = [&](const char* section, auto&& convert) {
        if (!problem.empty() || !doc.contains(section))
            return;
        const json& part = doc.at(section);
        if (!part.is_object()) {
            problem = std::string("\"") + section + "\" is not an object";
            return;
        }
        for (const auto& [key, value] : part.items()) {
            std::optional<Value> v = convert(value);
            if (!v) {
                problem = std::string("the value of \"") + key + "\" in \"" + section +
                          "\" has the wrong type";
                return;
            }
            if (!loaded.emplace(key, std::move(*v)).second) {
                problem = "the key \"" + key + "\" appears twice";
                return;
            }
        }
    };
    take("strings", [](const json& v) -> std::optional<Value> {
        if (!v.is_string())
            return std::nullopt;
        return Value(v.get<std::string>());
    });
    take("floats", [](const json& v) -> std::optional<Value> {
        if (!v.is_number())
            return std::nullopt;
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        return Value(static_cast<float>(d));
    });
    take("ints", [](const json& v) -> std::optional<Value> {
        if (!v.is_number_integer())
            return std::nullopt;
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return Value(static_cast<int>(i));
    });
    if (problem.empty()) {
        for (const auto& [key, value] : doc.items()) {
            if (key != "strings" && key != "floats" && key != "ints") {
                Log::warn("stored settings: unknown section \"" + key + "\" in " + file_.string() +
                          " ignored");
            }
        }
        values_ = std::move(loaded);
        return;
    }
    auto aside = set_file_aside(file_);
    Log::error("stored settings: " + file_.string() + " is damaged (" + problem + "); " +
               (aside ? "moved to " + aside->string() : std::string("could not move it aside")) +
               "; starting with defaults");
}

std::string StoredSettings::get_string(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* s = std::get_if<std::string>(&it->second))
            return *s;
    }
    return std::string(fallback);
}

float StoredSettings::get_float(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* f = std::get_if<float>(&it->second))
            return *f;
    }
    return fallback;
}

int StoredSettings::get_int(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* i = std::get_if<int>(&it->second))
            return *i;
    }
    return fallback;
}

bool StoredSettings::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::string> StoredSettings::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

bool StoredSettings::set_value(std::string_view key, Value value) {
    if (!valid_utf8(key)) {
        Log::error("stored settings: a key that is not valid UTF-8 was refused");
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (it->second == value) {
        return true;
    } else {
        it->second = std::move(value);
    }
    dirty_ = true;
    return true;
}

bool StoredSettings::set_string(std::string_view key, std::string_view value) {
    if (!valid_utf8(value)) {
        Log::error("stored settings: the value for \"" + std::string(key) +
                   "\" is not valid UTF-8 and was refused");
        return false;
    }
    return set_value(key, Value(std::string(value)));
}

bool StoredSettings::set_float(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::error("stored settings: the value for \"" + std::string(key) +
                   "\" is not a finite number and was refused");
        return false;
    }
    return set_value(key, Value(value));
}

bool StoredSettings::set_int(std::string_view key, int value) {
    return set_value(key, Value(value));
}

bool StoredSettings::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    values_.erase(it);
    dirty_ = true;
    return true;
}

void StoredSettings::clear() {
    if (values_.empty())
        return;
    values_.clear();
    dirty_ = true;
}

bool StoredSettings::save() {
    if (!dirty_)
        return true;
    json strings = json::object(), floats = json::object(), ints = json::object();
    for (const auto& [key, value] : values_) {
        if (const auto* s = std::get_if<std::string>(&value)) {
            strings[key] = *s;
        } else if (const auto* f = std::get_if<float>(&value)) {
            // A float widens to double exactly, and the JSON writer prints the shortest text that
            // reads back as the same double, so the float survives the round trip bit for bit.
            floats[key] = static_cast<double>(*f);
        } else {
            ints[key] = std::get<int>(value);
        }
    }
    json doc = {
        {"strings", std::move(strings)}, {"floats", std::move(floats)}, {"ints", std::move(ints)}};
    FileWriteResult written = write_file_atomically(file_, doc.dump(1, '\t') + "\n");
    if (!written.ok) {
        Log::error("stored settings: save failed: " + written.error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace pelumo
