/*
 * Turns a folder tree into a ContentSource in memory. read_source reads the version and calls
 * read_bundle for each folder directly below the root; that picks a kind for each file by its
 * suffix, applies the settings from bundle.json and parses the JSON kinds. Mistakes go to Problems
 * and reading continues, so a returned source may be incomplete and the caller has to look at the
 * problems. Folders and files are sorted, which fixes the order of bundles, assets and messages,
 * and also which asset ContentSource::find meets first.
 */
#include "tools/content/content_source.h"

#include "engine/assets/device_cache.h"
#include "tools/content/atlas_pictures.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace Tool {
namespace {

// One row of the suffix table. `type` and `role` are copied to the asset, and the suffix is cut
// from the file name to make the address; `json` says whether the file is parsed into `document`.
struct Kind {
    const char* suffix;
    const char* type;
    const char* role;
    bool json;
};

// Longest suffixes first: the first match names the kind.
const Kind kKinds[] = {
    {".template.json", "template", "template", true},
    {".scene.json", "scene", "scene", true},
    {".data.json", "data", "container", true},
    {".atlas.json", "atlas", "atlas", true},
    {".skel.json", "skeleton", "skeleton", true},
    {".say.json", "audio", "narration", true},
    {".srt.json", "text", "timed subtitles", true},
    {".video.json", "text", "made video", true},
    {".pic.json", "sprite", "drawn picture", true},
    {".json", "text", "json", true},
    {".txt", "text", "text", false},
    {".srt", "text", "subtitles", false},
    {".bytes", "text", "bytes", false},
    {".mp4", "text", "video", false},
    {".png", "sprite", "picture", false},
    {".jpg", "sprite", "picture", false},
    {".wav", "audio", "sound", false},
    {".ogg", "audio", "sound", false},
};

bool ends_with(const std::string& s, std::string_view suffix) {
    // The size test must come first: for a shorter string the unsigned subtraction would wrap, and
    // compare would throw for a position past the end.
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<nlohmann::json> read_json_file(const fs::path& path, const std::string& rel,
                                             Problems& problems) {
    auto text = pelumo::read_file(path);
    if (!text) {
        problems.add(rel, "cannot be read");
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        const auto upto = text->substr(0, std::min<std::size_t>(e.byte, text->size()));
        const auto line = 1 + std::count(upto.begin(), upto.end(), '\n');
        problems.add(rel, "invalid JSON at line " + std::to_string(line) + ": " + e.what());
        // parse_error derives from json::exception, so this wider handler has to stay behind the
        // other one.
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {  // a number too large for a double
        problems.add(rel, std::string("invalid JSON: ") + e.what());
        return std::nullopt;
    }
}

namespace {

std::vector<std::string> string_list(const nlohmann::json& j, const std::string& rel,
                                     const std::string& what, Problems& problems) {
    std::vector<std::string> out;
    // Callers pass null for a setting that is absent, which gives an empty list and no message.
    if (j.is_null())
        return out;
    if (!j.is_array()) {
        problems.add(rel, what + " must be a list of strings");
        return out;
    }
    // A wrong item is reported and left out, and the strings around it are kept.
    for (const auto& item : j) {
        if (item.is_string()) {
            out.push_back(item.get<std::string>());
        } else {
            problems.add(rel, what + " must be a list of strings");
        }
    }
    return out;
}

void read_bundle(const fs::path& root, const fs::path& dir, Problems& problems,
                 ContentSource& source) {
    SourceBundle bundle;
    bundle.name = dir.filename().string();
    const std::string settings_rel = bundle.name + "/bundle.json";
    // Starts as an empty object so that the value() calls below work when bundle.json is absent,
    // unreadable or not an object; value() throws on anything but an object.
    nlohmann::json settings = nlohmann::json::object();
    if (fs::exists(dir / "bundle.json")) {
        if (auto s = read_json_file(dir / "bundle.json", settings_rel, problems)) {
            if (s->is_object()) {
                settings = *s;
            } else {
                problems.add(settings_rel, "must be a JSON object");
            }
        }
    }
    const auto bundle_labels =
        string_list(settings.value("labels", nlohmann::json()), settings_rel, "labels", problems);
    const nlohmann::json overrides = settings.value("assets", nlohmann::json::object());
    std::set<std::string> used_overrides;

    std::vector<fs::path> files;
    // Subfolders are searched too, and a file called bundle.json is left out at any depth.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().filename() != "bundle.json")
            files.push_back(e.path());
    }
    // Directory iteration has no defined order, so sorting is what makes two runs over the same
    // tree agree.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        // For the file img/Logo.png in bundle "ui", rel is "ui/img/Logo.png" and in_bundle is
        // "img/Logo.png". The settings in bundle.json are keyed by in_bundle, with forward slashes
        // on every platform.
        const std::string rel = fs::relative(path, root).generic_string();
        const std::string in_bundle = fs::relative(path, dir).generic_string();
        const std::string file_name = path.filename().string();
        const Kind* kind = nullptr;
        // Stops at the first match: "Logo.pic.json" also ends in ".json" and would become plain
        // text if that row came earlier.
        for (const auto& k : kKinds) {
            if (ends_with(file_name, k.suffix)) {
                kind = &k;
                break;
            }
        }
        if (!kind) {
            problems.add(rel, "unknown kind of file (see docs/content.md for the names)");
            continue;
        }
        SourceAsset asset;
        asset.file = rel;
        asset.type = kind->type;
        asset.role = kind->role;
        // Subfolders do not enter the address, so "a/Logo.png" and "b/Logo.png" both become "Logo"
        // unless a setting renames one.
        asset.address =
            file_name.substr(0, file_name.size() - std::string_view(kind->suffix).size());
        asset.labels = bundle_labels;
        if (overrides.is_object() && overrides.contains(in_bundle)) {
            // Marked before the value is looked at, so settings of the wrong type are not also
            // reported as belonging to an absent file.
            used_overrides.insert(in_bundle);
            const auto& o = overrides[in_bundle];
            if (!o.is_object()) {
                problems.add(settings_rel, "settings of \"" + in_bundle + "\" must be an object");
            } else {
                if (o.contains("address") && o["address"].is_string())
                    asset.address = o["address"];
                if (o.contains("name") && o["name"].is_string())
                    asset.name = o["name"];
                for (auto& l : string_list(o.value("labels", nlohmann::json()), settings_rel,
                                           "labels of \"" + in_bundle + "\"", problems)) {
                    // An asset's own labels are added to those of the bundle and never replace
                    // them; a label found in both is kept once.
                    if (std::find(asset.labels.begin(), asset.labels.end(), l) ==
                        asset.labels.end())
                        asset.labels.push_back(l);
                }
                for (const char* key : {"pivot", "border"}) {
                    if (o.contains(key))
                        asset.meta[key] = o[key];
                }
            }
        }
        // Done after the settings, so an asset given a new address but no name takes the new
        // address as its name.
        if (asset.name.empty())
            asset.name = asset.address;
        if (kind->json) {
            auto doc = read_json_file(path, rel, problems);
            // A file that does not parse is left out of the bundle, so references to it are later
            // reported as missing as well.
            if (!doc)
                continue;
            asset.document = std::move(*doc);
            // What the bundle entry carries for the decoder.
            if (asset.type == "data" && asset.document.is_object() &&
                asset.document.contains("class") && asset.document["class"].is_string()) {
                asset.meta["class"] = asset.document["class"];
            }
            if (asset.type == "atlas" && asset.document.is_object() &&
                asset.document.contains("sprites")) {
                asset.meta["sprites"] = asset.document["sprites"];
            }
        }
        bundle.assets.push_back(std::move(asset));
    }
    if (overrides.is_object()) {
        for (const auto& [file, value] : overrides.items()) {
            if (!used_overrides.count(file)) {
                problems.add(settings_rel, "settings for \"" + file + "\", which is not there");
            }
        }
    }
    // A picture that an atlas uses (its image, or the sources of its drawn sprites) is part of
    // the atlas, not a sprite of its own.
    std::set<std::string> atlas_images;
    // Needs the complete asset list, because a picture can sort before the atlas that uses it.
    for (auto& a : bundle.assets) {
        if (a.type == "atlas" && a.document.is_object() && a.document.contains("image") &&
            a.document["image"].is_string()) {
            // The image is given relative to the bundle folder. Adding the bundle's name gives it
            // the form of SourceAsset::file, which the removal below compares with.
            a.image_file = bundle.name + "/" + a.document["image"].get<std::string>();
            atlas_images.insert(a.image_file);
        }
        if (a.type == "atlas") {
            for (auto& file : atlas_picture_files(a)) atlas_images.insert(std::move(file));
        }
    }
    std::erase_if(bundle.assets, [&](const SourceAsset& a) {
        return a.type == "sprite" && atlas_images.count(a.file);
    });
    source.bundles.push_back(std::move(bundle));
}

}  // namespace

std::string Problems::text() const {
    std::string out;
    for (const auto& p : list_) out += p.file + ": " + p.message + "\n";
    return out;
}

// Searches bundle by bundle and returns the first match, or null. The pointer leads into the asset
// vectors, so adding or removing assets can invalidate it.
const SourceAsset* ContentSource::find(const std::string& address) const {
    for (const auto& b : bundles) {
        for (const auto& a : b.assets) {
            if (a.address == address)
                return &a;
        }
    }
    return nullptr;
}

ContentSource read_source(const fs::path& root, Problems& problems) {
    ContentSource source;
    source.root = root;
    if (!fs::is_directory(root)) {
        problems.add(root.string(), "is not a folder");
        return source;
    }
    // A bad or missing pack.json leaves the version empty but does not stop the bundles from being
    // read. The message below is only for a file that parsed; read_json_file reports the rest
    // itself.
    if (auto pack = read_json_file(root / "pack.json", "pack.json", problems)) {
        if (pack->is_object() && pack->contains("version") && (*pack)["version"].is_string()) {
            source.version = (*pack)["version"];
        } else {
            problems.add("pack.json", "needs a \"version\" string");
        }
    }
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.is_directory())
            dirs.push_back(e.path());
    }
    std::sort(dirs.begin(), dirs.end());
    for (const auto& d : dirs) read_bundle(root, d, problems, source);
    return source;
}

}  // namespace Tool
