// A content source tree as the content tool reads it: one folder per bundle below the source
// root, each file one asset whose kind follows from its name (see docs/content.md), with
// optional per-bundle settings in bundle.json. Problems are collected with the file they are in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tool {

struct Problem {
    std::string file;  // relative to the source root
    std::string message;
};

class Problems {
public:
    void add(std::string file, std::string message) {
        list_.push_back({std::move(file), std::move(message)});
    }
    bool empty() const { return list_.empty(); }
    const std::vector<Problem>& list() const { return list_; }
    // Every problem as "file: message", one a line.
    std::string text() const;

private:
    std::vector<Problem> list_;
};

struct SourceAsset {
    std::string address;
    std::string name;  // the loaded object's name
    std::string type;  // text, data, sprite, atlas, audio, template, scene, skeleton
    std::string file;  // relative to the source root
    std::vector<std::string> labels;
    nlohmann::json meta;      // bundle entry settings (atlas sprites, container class, sprite look)
    nlohmann::json document;  // the parsed JSON for JSON kinds, else null
    std::string role;         // finer kind: "class table", "skeleton", "narration", "container"
    std::vector<std::uint8_t> bytes;  // the payload once built
    std::string image_file;           // atlases: their picture
};

struct SourceBundle {
    std::string name;
    std::vector<SourceAsset> assets;
};

struct ContentSource {
    std::filesystem::path root;
    std::string version;
    std::vector<SourceBundle> bundles;

    const SourceAsset* find(const std::string& address) const;
};

// A JSON file parsed; a problem names `rel`, the line and what is wrong.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path,
                                             const std::string& rel, Problems& problems);

// Reads the tree (files, settings, JSON documents) without building payloads.
ContentSource read_source(const std::filesystem::path& root, Problems& problems);

}  // namespace Tool
