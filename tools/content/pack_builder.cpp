/*
 * Turns a source tree into hashed bundle files and a catalogue that describes them. build_pack
 * leads through fixed stages: read and check the source, fill the payload bytes, add the signed
 * module, pack the bundles in memory, and only then write to disk. The stages share the
 * ContentSource, whose assets gain their bytes along the way, and the Problems list, which is
 * tested between stages and ends the build early. Within make_payloads, narrations are spoken
 * before the subtitles and videos that depend on them are made.
 */
#include "tools/content/pack_builder.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/device_cache.h"
#include "engine/assets/sha256.h"
#include "engine/skeleton/skeleton_data.h"
#include "tools/content/atlas_pictures.h"
#include "tools/content/code_signing.h"
#include "tools/content/content_checks.h"
#include "tools/content/narration.h"
#include "tools/content/picture_source.h"
#include "tools/content/video_from_picture.h"

namespace fs = std::filesystem;

namespace Tool {
namespace {

// Nullopt means the file could not be opened. An empty file gives an empty vector, so callers that
// need content must test for that themselves.
std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

// Width and height from a PNG's header; nullopt for anything else.
std::optional<std::pair<int, int>> png_size(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes are enough for the signature, the first chunk's length and name, and the width and
    // height at 16 and 20, so the reads below stay in range.
    if (b.size() < 24 || !std::equal(sig, sig + 8, b.begin()))
        return std::nullopt;
    auto be32 = [&](std::size_t at) {
        return static_cast<int>((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
    };
    return std::pair{be32(16), be32(20)};
}

// Without a picture size or a sprite list there is nothing to compare, so those end the check.
// Faults in single sprites are gathered instead, so one build reports them together.
void check_atlas(const SourceAsset& a, const std::vector<std::uint8_t>& image, Problems& problems) {
    const auto size = png_size(image);
    if (!size)
        return problems.add(a.image_file, "an atlas picture must be a PNG");
    const auto& sprites = a.document.value("sprites", nlohmann::json());
    if (!sprites.is_array() || sprites.empty())
        return problems.add(a.file, "lists no sprites");
    std::set<std::string> names;
    for (const auto& s : sprites) {
        const auto& r = s.value("rect", nlohmann::json());
        const std::string name = s.value("name", "");
        if (name.empty() || !r.is_array() || r.size() != 4 || !r[0].is_number() ||
            !r[1].is_number() || !r[2].is_number() || !r[3].is_number()) {
            problems.add(a.file, "each sprite needs a \"name\" and a \"rect\" [x, y, w, h]");
            continue;
        }
        // A repeated name is reported, but its rectangle is still checked below.
        if (!names.insert(name).second)
            problems.add(a.file, "sprite \"" + name + "\" twice");
        const double x = r[0], y = r[1], w = r[2], h = r[3];
        // A rectangle may touch the far edge: in a picture 100 wide, x 90 with w 10 passes and w
        // 11 does not. Zero width or height is refused.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > size->first || y + h > size->second) {
            problems.add(a.file, "sprite \"" + name + "\" lies outside the " +
                                     std::to_string(size->first) + " x " +
                                     std::to_string(size->second) + " picture");
        }
    }
}

void make_timed_subtitles(ContentSource& source,
                          const std::map<std::string, std::vector<NarrationSegment>>& segments_of);
void make_videos(ContentSource& source, const BuildOptions& options, Problems& problems);

// Fills every asset's payload; problems name the source file.
void make_payloads(ContentSource& source, const BuildOptions& options, Problems& problems) {
    // Narrations that subtitles are timed from are spoken clause by clause.
    std::map<std::string, std::string> timed_by;  // narration address -> subtitles file
    // This pass must finish before anything is spoken, because a narration may stand in an earlier
    // bundle than the subtitles that name it. Several subtitles can share one narration; later
    // only the presence of its address matters.
    for (auto& b : source.bundles) {
        for (auto& a : b.assets) {
            if (a.role != "timed subtitles")
                continue;
            const auto& d = a.document;
            if (!d.is_object() || !d.contains("narration") || !d["narration"].is_string()) {
                problems.add(a.file, "needs \"narration\": the address of a narration");
                continue;
            }
            const std::string narration = d["narration"];
            const SourceAsset* n = source.find(narration);
            if (!n || n->role != "narration") {
                problems.add(a.file, "names \"" + narration + "\", which is no narration");
                continue;
            }
            timed_by[narration] = a.file;
        }
    }
    std::map<std::string, std::vector<NarrationSegment>> segments_of;
    for (auto& b : source.bundles) {
        for (auto& a : b.assets) {
            // The order of the branches matters: types are tested before roles, and whatever
            // matches none of them is read from its file as it stands.
            if (a.type == "data") {
                // Only the fields go into the payload. A data document without them keeps empty
                // bytes and is not reported here.
                if (a.document.is_object() && a.document.contains("fields")) {
                    a.bytes = bytes_of(a.document["fields"].dump());
                }
            } else if (a.type == "atlas" && atlas_draws_pictures(a.document)) {
                pack_atlas_pictures(a, source.root, problems);
            } else if (a.type == "atlas") {
                auto image = read_bytes(source.root / a.image_file);
                // The empty name needs its own test, since joining it to the root names the folder
                // and not a picture.
                if (a.image_file.empty() || !image) {
                    problems.add(a.file, "needs an \"image\": a PNG beside it");
                    continue;
                }
                check_atlas(a, *image, problems);
                a.bytes = std::move(*image);
            } else if (a.role == "narration") {
                std::string error;
                auto request = parse_narration(a.document, &error);
                // Only narrations that subtitles refer to take this path. It runs the program once
                // per clause and keeps the segments for make_timed_subtitles; the others are
                // spoken in one run.
                if (request && timed_by.count(a.address)) {
                    auto timed = speak_timed(*request, options.espeak, &error);
                    if (!timed) {
                        problems.add(a.file, error);
                        continue;
                    }
                    a.bytes = std::move(timed->wav);
                    segments_of[a.address] = std::move(timed->segments);
                    continue;
                }
                // When parsing failed, the error already holds its message, so the one report
                // below serves both failures.
                auto wav = request ? speak(*request, options.espeak, &error) : std::nullopt;
                if (!wav) {
                    problems.add(a.file, error);
                    continue;
                }
                a.bytes = std::move(*wav);
            } else if (a.role == "drawn picture") {
                std::string error;
                auto picture = parse_picture(a.document, &error);
                if (!picture) {
                    problems.add(a.file, error);
                    continue;
                }
                a.bytes = draw_picture(*picture);
            } else if (a.role == "timed subtitles" || a.role == "made video") {
                continue;  // once the narrations are spoken
            } else {
                auto bytes = read_bytes(source.root / a.file);
                if (!bytes) {
                    problems.add(a.file, "cannot be read");
                    continue;
                }
                // A JPEG is known by its first two bytes, and the length test keeps those reads in
                // range. The bytes are stored even after a report, but build_pack then stops
                // before packing them.
                if (a.type == "sprite" && !png_size(*bytes) &&
                    !(bytes->size() > 2 && (*bytes)[0] == 0xff && (*bytes)[1] == 0xd8)) {
                    problems.add(a.file, "is not a PNG or JPEG picture");
                }
                a.bytes = std::move(*bytes);
            }
        }
    }
    // Both steps look up results by address across all bundles, so they have to wait until the
    // loop above has been through every asset.
    make_timed_subtitles(source, segments_of);
    make_videos(source, options, problems);
}

// The videos made from a picture and a narration (after make_payloads read and spoke them).
void make_videos(ContentSource& source, const BuildOptions& options, Problems& problems) {
    for (auto& b : source.bundles) {
        for (auto& a : b.assets) {
            if (a.role != "made video")
                continue;
            std::string error;
            auto request = parse_video_request(a.document, &error);
            if (!request) {
                problems.add(a.file, error);
                continue;
            }
            const SourceAsset* picture = source.find(request->picture);
            const SourceAsset* sound = source.find(request->narration);
            // Tests the type and not the role, so it does not matter here how the picture got its
            // bytes. The same holds for the sound below.
            if (!picture || picture->type != "sprite") {
                problems.add(a.file, "names \"" + request->picture + "\", which is no picture");
                continue;
            }
            if (!sound || sound->type != "audio") {
                problems.add(a.file, "names \"" + request->narration + "\", which is no sound");
                continue;
            }
            // Empty bytes mark a payload that could not be made, so the video is left out without
            // a second report.
            if (picture->bytes.empty() || sound->bytes.empty())
                continue;  // their own problems are reported
            auto video = make_video(*request, picture->bytes, sound->bytes, options.ffmpeg, &error);
            if (!video) {
                problems.add(a.file, error);
                continue;
            }
            a.bytes = std::move(*video);
        }
    }
}

// The subtitles timed from their narration (after make_payloads spoke them).
void make_timed_subtitles(ContentSource& source,
                          const std::map<std::string, std::vector<NarrationSegment>>& segments_of) {
    for (auto& b : source.bundles) {
        for (auto& a : b.assets) {
            if (a.role != "timed subtitles" || !a.document.is_object() ||
                !a.document.contains("narration") || !a.document["narration"].is_string())
                continue;
            // No entry means the narration could not be spoken or the name was wrong. That is
            // already in the problems, so the payload just stays empty.
            auto it = segments_of.find(a.document["narration"].get<std::string>());
            if (it != segments_of.end())
                a.bytes = bytes_of(subrip_of(it->second));
        }
    }
}

// The other bundles whose assets a bundle's containers and skeletons name.
std::vector<std::string> bundle_deps(const ContentSource& source, const SourceBundle& bundle) {
    // Built over all bundles first, because a reference may point to a bundle that comes later in
    // the list.
    std::map<std::string, std::string> bundle_of;
    for (const auto& b : source.bundles) {
        for (const auto& a : b.assets) bundle_of[a.address] = b.name;
    }
    std::set<std::string> deps;
    // A reference within the same bundle is no dependency, and an address that no bundle holds is
    // passed over here.
    const auto depend_on = [&](const std::string& address) {
        auto it = bundle_of.find(address);
        if (it != bundle_of.end() && it->second != bundle.name)
            deps.insert(it->second);
    };
    for (const auto& a : bundle.assets) {
        if (a.type == "data") {
            for (const auto& ref : pelumo::find_references(a.document)) depend_on(ref.address);
        }
        if (a.type == "skeleton") {
            // A skeleton's pictures: a sprite, or the atlas before the ":".
            for (const auto& sprite : pelumo::validate_skeleton_json(a.document).sprite_names)
                depend_on(sprite.substr(0, sprite.find(':')));
        }
    }
    // The set drops repeats and sorts the names, so the catalogue does not depend on the order in
    // which the references were met.
    return {deps.begin(), deps.end()};
}

// Turns a failed write into a problem under the file's path. The caller has to act on the false
// result.
bool write_file(const fs::path& path, const std::string& bytes, Problems& problems) {
    std::string error;
    if (!pelumo::write_file_atomically(path, bytes, &error)) {
        problems.add(path.string(), error);
        return false;
    }
    return true;
}

}  // namespace

// Adds the signed code module as two bundles of its own: the signature is small and read first,
// the module's download shows its progress.
void add_code_module(ContentSource& source, const BuildOptions& options, Problems& problems) {
    // Neither path given means no module is wanted. Just one of them is reported below, under the
    // path that was given.
    if (options.code_module.empty() && options.signing_key.empty())
        return;
    const std::string module_file = options.code_module.string();
    if (options.code_module.empty() || options.signing_key.empty()) {
        problems.add(module_file.empty() ? options.signing_key.string() : module_file,
                     "a code module needs both --code-module and --signing-key");
        return;
    }
    auto bytes = read_bytes(options.code_module);
    // An empty module is treated like an unreadable one, so no signature is made for it.
    if (!bytes || bytes->empty()) {
        problems.add(module_file, "cannot be read");
        return;
    }
    std::string why;
    // Signing has to come before the bytes are moved into the module asset below, which leaves
    // this vector without them.
    auto signature = sign_detached(*bytes, options.signing_key, why);
    if (!signature) {
        problems.add(options.signing_key.string(), why);
        return;
    }
    SourceAsset module;
    module.address = "Assets/HotRes/Code/hotfix.bytes";
    module.name = "hotfix";
    module.type = "text";
    module.role = "code module";
    module.bytes = std::move(*bytes);
    SourceAsset sig;
    sig.address = "Assets/HotRes/Code/hotfix.bytes.sig";
    sig.name = "hotfix.sig";
    sig.type = "text";
    sig.role = "code module signature";
    sig.bytes = std::move(*signature);
    // From here on the two bundles are packed, hashed and listed in the catalogue like those read
    // from the source tree.
    source.bundles.push_back(SourceBundle{"code", {std::move(module)}});
    source.bundles.push_back(SourceBundle{"codesig", {std::move(sig)}});
}

BuildResult build_pack(const BuildOptions& options, Problems& problems) {
    BuildResult result;
    ContentSource source = read_source(options.source, problems);
    nlohmann::json paths;
    std::string paths_file;
    if (!options.element_paths.empty()) {
        paths_file = options.element_paths.string();
        std::ifstream in(options.element_paths);
        if (!in) {
            problems.add(paths_file, "cannot be read");
        } else {
            // With exceptions turned off, bad JSON comes back as a discarded value. It is reported
            // and reset to null, the same value check_source gets when no path was given.
            paths = nlohmann::json::parse(in, nullptr, false);
            if (paths.is_discarded()) {
                problems.add(paths_file, "invalid JSON");
                paths = nullptr;
            }
        }
    }
    check_source(source, paths, paths_file, problems);
    // Ends here before the slow work of speaking narrations and making videos. The list belongs to
    // the caller, so problems already in it on entry stop the build as well.
    if (!problems.empty())
        return result;
    // The module must be added after the payloads are made: its assets carry their bytes already
    // and name no source file, so make_payloads would try to read one and report a failure.
    make_payloads(source, options, problems);
    add_code_module(source, options, problems);
    if (!problems.empty())
        return result;

    std::vector<pelumo::CatalogBundle> bundles;
    std::vector<pelumo::CatalogAsset> assets;
    std::map<std::string, std::string> bundle_bytes;  // file → bytes
    for (const auto& b : source.bundles) {
        // A bundle without assets gets neither a file nor a catalogue entry.
        if (b.assets.empty())
            continue;
        pelumo::BundleWriter writer;
        for (const auto& a : b.assets) {
            // Missing and empty meta are both passed on as null, so the two pack alike.
            writer.add(a.address, a.name, a.type, std::as_bytes(std::span(a.bytes)),
                       a.meta.is_null() || a.meta.empty() ? nlohmann::json() : a.meta);
            assets.push_back({a.address, a.name, a.type, b.name, a.labels});
        }
        const auto bytes = writer.finish();
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string sha = pelumo::sha256_hex(text);
        // The name carries the first 16 hex digits of the content's hash, so changed content gets
        // a new file name. A bundle "code" whose hash starts with 0123456789abcdef becomes
        // bundles/code_0123456789abcdef.bundle. The catalogue keeps the full hash.
        const std::string file = "bundles/" + b.name + "_" + sha.substr(0, 16) + ".bundle";
        // The size must be taken before the next line moves the text away.
        bundles.push_back({b.name, file, text.size(), sha, bundle_deps(source, b)});
        bundle_bytes.emplace(file, std::move(text));
    }
    result.catalog = pelumo::Catalog(source.version, bundles, assets);
    // Checked before anything is written, so a catalogue that fails leaves the output folder as it
    // was.
    if (auto why = result.catalog.check(); !why.empty()) {
        problems.add("catalog.json", why);
        return result;
    }
    // Set before writing so that a run without an output folder counts as a success. Each failed
    // write below sets it back to false.
    result.ok = true;
    if (options.out.empty())
        return result;

    std::error_code ec;
    fs::create_directories(options.out / "bundles", ec);
    for (const auto& [file, bytes] : bundle_bytes) {
        const fs::path path = options.out / file;
        // The length is compared too, so a file that was cut short is written again.
        if (fs::exists(path) && fs::file_size(path) == bytes.size())
            continue;  // same name, same hash
        if (!write_file(path, bytes, problems))
            return result.ok = false, result;
        // Counts only bundles written in this run. Skipped bundles, the class table and the
        // catalogue are not included, so a rebuild with all bundles in place reports 0.
        result.bytes_written += bytes.size();
    }
    // Bundles of earlier builds are stale.
    for (const auto& e : fs::directory_iterator(options.out / "bundles", ec)) {
        const auto rel = "bundles/" + e.path().filename().string();
        if (e.path().extension() == ".bundle" && !bundle_bytes.count(rel))
            fs::remove(e.path(), ec);
    }
    if (const SourceAsset* table = source.find("ClassTable"); table && table->type == "text") {
        if (!write_file(options.out / "ClassTable.json",
                        std::string(table->bytes.begin(), table->bytes.end()), problems)) {
            return result.ok = false, result;
        }
    }
    // The catalogue names the bundle files, so it is written only after they are all in place. A
    // failed bundle write returns earlier and leaves the old catalogue untouched.
    if (!write_file(options.out / "catalog.json", result.catalog.to_json(), problems)) {
        result.ok = false;
    }
    return result;
}

}  // namespace Tool
