// The app's stored settings: a small persistent store of strings, floats and integers by key.
// Changes stay in memory until save(), which writes the whole store atomically (see
// atomic_file.h), so a crash during a save leaves either the previous or the new file.
//
// Every key holds one kind of value. Reading a key with the accessor of another kind gives the
// caller's default (a key stored as a string reads as the default through get_float, and the
// other way round); storing a value of another kind replaces the key's old value and kind.
//
// A file that cannot be read as a store (bad JSON, wrong shape) is logged as an error, renamed
// aside to "<name>.corrupt-<n>", and the store starts empty.
//
// File format: {"strings": {key: text}, "floats": {key: number}, "ints": {key: integer}}.
// Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelumo {

class StoredSettings {
public:
    // Opens the store kept in `file` (created at the first save; its folder must exist).
    explicit StoredSettings(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    int get_int(std::string_view key, int fallback = 0) const;
    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Keys and strings must be valid UTF-8 and floats finite; anything else is refused with a
    // log line and leaves the store as it was.
    bool set_string(std::string_view key, std::string_view value);
    bool set_float(std::string_view key, float value);
    bool set_int(std::string_view key, int value);
    // True when the key was there.
    bool remove(std::string_view key);
    void clear();

    // Writes the store to disk now (nothing to do when nothing changed since the last save).
    // False, with a log line, when the file could not be written; the old file is then intact.
    bool save();
    bool unsaved_changes() const { return dirty_; }

private:
    using Value = std::variant<std::string, float, int>;
    void load();
    bool set_value(std::string_view key, Value value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace pelumo
