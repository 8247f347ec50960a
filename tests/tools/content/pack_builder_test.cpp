// The content tool: the sample course builds into a sound pack, the same sources give the same
// bytes, and each kind of bad source is reported with its file and what is wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/media/subrip.h"
#include "tests/tools/content/decoded_png.h"
#include "tools/content/narration.h"
#include "tools/content/pack_builder.h"

namespace Tool {
namespace {

namespace fs = std::filesystem;

// Each call gives a fresh empty directory: the process id keeps parallel test runs apart and the
// counter keeps calls within one run apart. Process ids get reused, so whatever an earlier run
// left under the same name is removed first.
fs::path temp_dir() {
    static std::atomic<int> counter{0};
    auto p = fs::temp_directory_path() /
             ("pelumo-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Parent folders are made on demand, so tests can write "b/Icons/deep/Wide.pic.json" directly.
// Binary mode keeps the bytes exact, and the temporary stream closes at the end of the statement,
// so the file is complete when this returns.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string rather than an error. Comparisons with
// real content then fail, which is how a missing output shows up.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `dir` with its bytes, by relative path.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // Only regular files are recorded, so an empty directory does not count as a difference. The
    // map sorts by path, which makes the result independent of the order the file system lists
    // entries in.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = read(e.path());
    }
    return out;
}

// The relative paths whose bytes differ between two trees, or that only one of them has: a
// failure names the files instead of printing two whole packs.
std::vector<std::string> differing(const fs::path& a, const fs::path& b) {
    const auto left = tree(a), right = tree(b);
    std::vector<std::string> out;
    for (const auto& [path, bytes] : left) {
        // For a = {x: 1, y: 2} and b = {y: 3, z: 4} this loop adds x (missing on the right) and y
        // (other bytes). The second loop then adds only z, because it tests for absence alone; a
        // changed file is thus listed once.
        const auto it = right.find(path);
        if (it == right.end() || it->second != bytes)
            out.push_back(path);
    }
    for (const auto& [path, bytes] : right)
        if (!left.contains(path))
            out.push_back(path);
    return out;
}

const fs::path kSample = fs::path(PELUMO_SOURCE_DIR) / "content";

// The bundle of that name in a built pack.
pelumo::Bundle read_bundle(const fs::path& out, const pelumo::Catalog& cat,
                           const std::string& name) {
    // The catalog must know the bundle name, since the lookup result is dereferenced at once. The
    // catalog gives the file's path relative to the pack's root.
    const std::string text = read(out / cat.find_bundle(name)->file);
    auto b = std::as_bytes(std::span(text.data(), text.size()));
    std::string error;
    auto bundle = pelumo::Bundle::parse(std::vector<std::byte>(b.begin(), b.end()), &error);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. The failure is recorded here and the caller goes on with an empty bundle.
    EXPECT_TRUE(bundle) << error;
    return bundle ? std::move(*bundle) : pelumo::Bundle();
}

// Copies the payload out, so the result does not depend on the bundle's lifetime. An unknown
// address gives an empty vector, which the caller's check on the decoded picture has to catch.
std::vector<std::uint8_t> payload_of(const pelumo::Bundle& bundle, const std::string& address) {
    const auto* entry = bundle.find(address);
    if (!entry)
        return {};
    const auto p = bundle.payload(*entry);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.data());
    return {bytes, bytes + p.size()};
}

// How many colours the rectangle [x, y, w, h] of a picture shows, probed every other pixel.
std::size_t colours_in(const Decoded& pic, const nlohmann::json& rect) {
    std::set<std::uint32_t> colours;
    const int x0 = rect[0], y0 = rect[1], w = rect[2], h = rect[3];
    // Both steps are 2, so a 128 x 128 rectangle is probed at 64 x 64 = 4096 points. That is the
    // upper limit of the count and leaves plenty of room above the 300 colours asked for below.
    for (int y = y0; y < y0 + h; y += 2) {
        for (int x = x0; x < x0 + w; x += 2) {
            const Pixel p = pic.at(x, y);
            // The four channels are packed into one number so that the set can tell colours apart;
            // opaque red becomes 0xffff0000. Each channel is widened before its shift, as shifting
            // 255 by 24 would overflow a signed int. Alpha counts too: the same colour at another
            // opacity is another entry.
            colours.insert(std::uint32_t(p.a) << 24 | std::uint32_t(p.r) << 16 |
                           std::uint32_t(p.g) << 8 | std::uint32_t(p.b));
        }
    }
    return colours.size();
}

// Builds the real course three times: into two empty directories to compare the bytes, then again
// over the first output. The checks on the catalog, class table, voice and pictures afterwards all
// read that first output.
TEST(SampleCourse, BuildsIntoASoundPackAndTheSameBytesTwice) {
    const auto out1 = temp_dir(), out2 = temp_dir();
    BuildOptions options{kSample / "course", out1, kSample / "element-paths.json"};
    Problems problems;
    auto result = build_pack(options, problems);
    // Everything below reads files of the pack, so a failed build has to end the test here, with
    // the problems as its message.
    ASSERT_TRUE(result.ok) << problems.text();
    options.out = out2;
    ASSERT_TRUE(build_pack(options, problems).ok) << problems.text();
    // Comparing with an empty list, rather than asking for emptiness, makes a failure print the
    // names of the differing files.
    EXPECT_EQ(differing(out1, out2), std::vector<std::string>{});
    // Run again over its own output: nothing needs writing, and stale bundles are dropped.
    write(out1 / "bundles/old_0000000000000000.bundle", "stale");
    options.out = out1;
    auto again = build_pack(options, problems);
    ASSERT_TRUE(again.ok) << problems.text();
    EXPECT_EQ(again.bytes_written, 0u);
    // The second directory never received the stale bundle, so equal trees show both that the
    // stale file is gone and that the repeated build changed nothing else.
    EXPECT_EQ(differing(out1, out2), std::vector<std::string>{});

    std::string error;
    auto cat = pelumo::Catalog::parse(read(out1 / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    // The class table: two types, six classes, consecutive IDs, ChResName = ID.
    const auto table = nlohmann::json::parse(read(out1 / "ClassTable.json"));
    ASSERT_EQ(table.size(), 6u);
    std::set<int> types;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The ID follows from the row's position: row 0 is 1001 and row 5 is 1006. A reordered
        // table fails here even if all the IDs are present.
        EXPECT_EQ(table[i]["ClassID"], 1001 + static_cast<int>(i));
        EXPECT_EQ(table[i]["ChResName"], std::to_string(1001 + i));
        types.insert(table[i]["ClassType"].get<int>());
        // Each class downloads under the key of its ID, as its own bundle.
        const auto bundles = cat->bundles_for_key(table[i]["ChResName"].get<std::string>());
        // Exactly one bundle must match, since more would mean that a class pulls in another one's
        // download. It also guards the index on the next check.
        ASSERT_EQ(bundles.size(), 1u);
        EXPECT_EQ(bundles[0]->name, "class_" + std::to_string(1001 + i));
    }
    EXPECT_EQ(types.size(), 2u);
    EXPECT_EQ(cat->find_address("ClassTable")->bundle, "hall");
    EXPECT_FALSE(cat->match_key("ReadHall").empty());
    EXPECT_EQ(cat->find_address("Version")->type, "text");
    // Narration became WAV audio.
    const auto* voice = cat->find_address("1001_1_voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->type, "audio");
    auto bundle = pelumo::Bundle::parse(
        [&] {
            // The span only views the string, which dies with this lambda, so the bytes are copied
            // into a vector that the parser can own.
            auto s = read(out1 / cat->find_bundle("class_1001")->file);
            auto b = std::as_bytes(std::span(s.data(), s.size()));
            return std::vector<std::byte>(b.begin(), b.end());
        }(),
        &error);
    ASSERT_TRUE(bundle) << error;
    auto wav = bundle->payload(*bundle->find("1001_1_voice"));
    // A plain WAV header takes 44 bytes, so anything longer holds samples. The check also makes
    // the read of the four-byte tag below valid.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.data()), 4), "RIFF");

    // The hall's class pictures are drawn scenes at the icons' size, not flat blocks of colour.
    const auto hall = read_bundle(out1, *cat, "hall");
    // The entry and its sprite list live inside the bundle, so the bundle is kept in a local for
    // as long as the pointers below are used.
    const auto* icons = hall.find("ClassIcons");
    ASSERT_NE(icons, nullptr);
    const Decoded atlas(payload_of(hall, "ClassIcons"));
    ASSERT_TRUE(atlas.ok());
    for (const auto& row : table) {
        const std::string name = row["ClassPicPath"];
        // Stays null when no sprite has the row's picture name, which separates a missing sprite
        // from one with a wrong size.
        const nlohmann::json* rect = nullptr;
        for (const auto& sprite : icons->meta["sprites"]) {
            if (sprite["name"] == name)
                rect = &sprite["rect"];
        }
        ASSERT_NE(rect, nullptr) << name;
        EXPECT_EQ((*rect)[2], 128) << name;
        EXPECT_EQ((*rect)[3], 128) << name;
        // A flat block would give 1 colour and a few plain shapes a handful. Shading and soft
        // edges are what take the count past 300.
        EXPECT_GT(colours_in(atlas, *rect), 300u) << name << " is a drawn picture";
    }
    // Reached only if no ASSERT has returned earlier, so after such a failure both packs stay on
    // disk and can be inspected.
    fs::remove_all(out1);
    fs::remove_all(out2);
}

// A 2 x 2 white PNG.
const std::string kTinyPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c"
    "\x63\xf8\x0f\x05\x0c\x30\x06\x00\x8f\x82\x0f\xf1\x3c\xa5\x56\x51\x00\x00\x00\x00\x49\x45"
    "\x4e\x44\xae\x42\x60\x82",
    71);

// A skeleton with a bone below the root, one picture from an atlas and one plain sprite (named
// by its attachment), with `slot_bone` and `atlas_sprite` to break it.
std::string hand_skeleton(const std::string& slot_bone = "finger",
                          const std::string& atlas_sprite = "Art:hand") {
    // The raw string is cut in two places to splice in the arguments. The bone goes into the
    // second slot, which is why its error speaks of slots[1]. The "Dot" attachment gives no
    // sprite, so its own name is the address it draws. With the defaults both pictures exist in
    // the tree that SetUp writes.
    return R"({"bones": [{"name": "root"}, {"name": "finger", "parent": "root", "y": 10}],
        "slots": [{"name": "palm", "bone": "root", "attachment": "palm"},
                  {"name": "tip", "bone": ")" +
           slot_bone + R"(", "attachment": "Dot"}],
        "skins": {"default": {"palm": {"palm": {"sprite": ")" +
           atlas_sprite + R"("}}, "tip": {"Dot": {}}}},
        "animations": {"tap": {"bones": {"finger": {"translate": [{"time": 0}, {"time": 0.5, "y": -4}]}}}}})";
}

// A small sound source tree; each case breaks one thing.
class BadSource : public ::testing::Test {
public:
    // Also called by hand between the cases of the problem table, so it must work on a used tree:
    // sources and output are wiped, and the element paths file is simply overwritten. The output
    // directory is not recreated, which leaves making it to the build.
    void SetUp() override {
        fs::remove_all(src);
        fs::remove_all(out);
        fs::create_directories(src);
        write(src / "pack.json", R"({"version": "1"})");
        // The nesting has to match the path "Top/Button" written at the end of this method; the
        // template and that list are only sound together.
        write(src / "b/Panel.template.json",
              R"({"name":"Panel","children":[{"name":"Top","children":[{"name":"Button"}]}]})");
        // Refers to "Steps" as text, so the next file is needed for the tree to be sound. Cases
        // break this link by deleting that file or by changing the reference.
        write(src / "b/Chapter.data.json", R"({"class":"ClassResContainer","fields":{
              "Ch_Type":4,"Ch_JsonData":{"address":"Steps","type":"text"},
              "CH_PNGSprites":[],"CH_AudioResList":[]}})");
        write(src / "b/Steps.json", "[]");
        // An address that exists but is plain text. Cases name it where a sprite, a picture or a
        // narration is expected, to show that the kind is checked and not just the presence.
        write(src / "b/Notes.txt", "plain text");
        write(src / "b/Art.png", kTinyPng);
        write(src / "b/Art.atlas.json",
              R"({"image": "Art.png", "sprites": [{"name": "hand", "rect": [0, 0, 2, 2]}]})");
        write(src / "b/Dot.png", kTinyPng);
        write(src / "b/Hand.skel.json", hand_skeleton());
        // Lies in a directory of its own, outside the source tree, so that it is not picked up as
        // a source file.
        write(paths, R"({"Panel": ["Top/Button"]})");
    }
    // An atlas "Icons" in b whose sprites are drawn from the pictures below b/Icons.
    void drawn_atlas(
        const std::string& sprites = R"([{"name": "Icons_one", "picture": "Icons/One.pic.json"}])",
        const std::string& extra = "") {
        // Writes the picture source as well as the atlas. A case that wants a broken picture must
        // therefore call this first and overwrite the picture afterwards.
        write(src / "b/Icons/One.pic.json", R"({"size": [16, 16], "sky": "#ff0000", "items": []})");
        // The extra text goes in front of the "sprites" key unchanged, so it must bring its own
        // trailing comma, as in "image": "Art.png", followed by a space.
        write(src / "b/Icons.atlas.json", "{" + extra + R"("sprites": )" + sprites + "}");
    }
    // Starts with an empty problem list each time, so the answer concerns this build alone. The
    // build's own result is dropped; callers judge by the problems and by the files on disk.
    Problems build() {
        Problems problems;
        BuildOptions options{src, out, paths};
        build_pack(options, problems);
        return problems;
    }
    void TearDown() override {
        fs::remove_all(src);
        fs::remove_all(out);
        fs::remove_all(paths.parent_path());
    }
    // The test framework makes a new fixture object for each test, so these initialisers give each
    // test its own directories.
    fs::path src = temp_dir(), out = temp_dir();
    fs::path paths = temp_dir() / "element-paths.json";
};

// The baseline for the cases further down: because the untouched tree builds without a problem, a
// problem reported there comes from the one change made.
TEST_F(BadSource, TheSoundTreeBuilds) {
    auto problems = build();
    EXPECT_TRUE(problems.empty()) << problems.text();
    EXPECT_TRUE(fs::exists(out / "catalog.json"));
}

// A skeleton is an asset of its own kind, carried as its file; a bundle whose skeleton draws
// pictures of another bundle depends on it.
TEST_F(BadSource, SkeletonsArePackedAndDependOnTheBundleOfTheirPictures) {
    // The skeleton moves from folder b to folder c and so into another bundle. The old file has to
    // go first, or the address "Hand" would exist twice.
    fs::remove(src / "b/Hand.skel.json");
    write(src / "c/Hand.skel.json", hand_skeleton());
    auto problems = build();
    ASSERT_TRUE(problems.empty()) << problems.text();
    std::string error;
    auto cat = pelumo::Catalog::parse(read(out / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    ASSERT_NE(cat->find_address("Hand"), nullptr);
    EXPECT_EQ(cat->find_address("Hand")->type, "skeleton");
    EXPECT_EQ(cat->find_address("Art")->type, "atlas");
    // The skeleton draws two pictures of b, a sprite of "Art" and the plain "Dot", yet b must be
    // listed once. The check after it makes sure the dependency runs one way.
    EXPECT_EQ(cat->find_bundle("c")->deps, std::vector<std::string>{"b"});
    EXPECT_TRUE(cat->find_bundle("b")->deps.empty());
    auto bytes = read(out / cat->find_bundle("c")->file);
    auto b = std::as_bytes(std::span(bytes.data(), bytes.size()));
    auto bundle = pelumo::Bundle::parse(std::vector<std::byte>(b.begin(), b.end()), &error);
    ASSERT_TRUE(bundle) << error;
    const auto payload = bundle->payload(*bundle->find("Hand"));
    // The payload must equal the source text byte for byte, including its line breaks and spacing;
    // parsing and writing the JSON anew would fail here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data()), payload.size()),
              hand_skeleton());
}

// Subtitles timed from a narration: the narration is spoken clause by clause, and each clause
// is one block, in order, within the joined voice.
TEST_F(BadSource, SubtitlesFollowTheirNarration) {
    // In a raw string the \n stays two characters, a JSON escape that turns into a line break when
    // the file is parsed. Two commas, two full stops and that break give four clauses, not five,
    // because a break right after a full stop adds no empty clause.
    write(src / "b/Poem.say.json",
          R"({"text": "床前明月光，疑是地上霜。\n举头望明月，低头思故乡。"})");
    write(src / "b/Poem_srt.srt.json", R"({"narration": "Poem"})");
    auto problems = build();
    ASSERT_TRUE(problems.empty()) << problems.text();
    std::string error;
    auto cat = pelumo::Catalog::parse(read(out / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    ASSERT_NE(cat->find_address("Poem_srt"), nullptr);
    EXPECT_EQ(cat->find_address("Poem_srt")->type, "text");
    auto bytes = read(out / cat->find_bundle("b")->file);
    auto b = std::as_bytes(std::span(bytes.data(), bytes.size()));
    auto bundle = pelumo::Bundle::parse(std::vector<std::byte>(b.begin(), b.end()), &error);
    ASSERT_TRUE(bundle) << error;
    const auto srt = bundle->payload(*bundle->find("Poem_srt"));
    // The parser is given a view into the bundle's payload, so the bundle has to stay alive while
    // it runs.
    const auto blocks = pelumo::parse_subrip(
        std::string_view(reinterpret_cast<const char*>(srt.data()), srt.size()));
    ASSERT_EQ(blocks.blocks.size(), 4u);
    EXPECT_EQ(blocks.skipped, 0);
    const char* clauses[] = {"床前明月光，", "疑是地上霜。", "举头望明月，", "低头思故乡。"};
    const auto wav = bundle->payload(*bundle->find("Poem"));
    ASSERT_GT(wav.size(), 44u);
    // The voice is 16-bit mono at 22050 Hz, so the length is the bytes after the header, over 2
    // bytes a sample, over the rate. A file of 88244 bytes gives 88200 / 2 / 22050 = 2 seconds.
    const double seconds = static_cast<double>(wav.size() - 44) / 2 / 22050;
    double previous_end = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks.blocks[i].text, clauses[i]);
        // SubRip times are whole milliseconds, so a clause may seem to start up to one millisecond
        // before the last one ended through rounding alone.
        EXPECT_GE(blocks.blocks[i].start, previous_end - 1e-3);
        EXPECT_GT(blocks.blocks[i].end - blocks.blocks[i].start, 0.5) << "five syllables";
        previous_end = blocks.blocks[i].end;
    }
    EXPECT_LE(previous_end, seconds + 1e-3);
    // The lower bound catches timings that are too short as a whole, which the ordering checks
    // would let through. One second is allowed for silence after the last word.
    EXPECT_GT(previous_end, seconds - 1.0) << "the last clause ends near the end of the voice";
}

// A video made from a picture and its narration: as long as the narration, with its sound, in
// MP4 or WebM as asked, and the same bytes on the next build.
TEST_F(BadSource, VideosAreMadeFromAPictureAndItsNarration) {
    // Makes a one-frame red picture of 64 x 48 with the ffmpeg on the machine. A nonzero exit
    // status stops the test before a missing picture could be mistaken for a build fault.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=red:s=64x48 -frames:v 1 " +
                           (src / "b/Still.png").string())
                              .c_str()),
              0);
    write(src / "b/Model.say.json", R"({"text": "床前明月光，疑是地上霜。"})");
    // Without "codec" the result is the H.264 file; the next source asks for VP9. Both use the
    // same picture and narration, so one duration serves for both checks.
    write(src / "b/Model_video.video.json", R"({"picture": "Still", "narration": "Model"})");
    write(src / "b/Model_webm.video.json",
          R"({"picture": "Still", "narration": "Model", "codec": "vp9"})");
    auto problems = build();
    ASSERT_TRUE(problems.empty()) << problems.text();
    std::string error;
    auto cat = pelumo::Catalog::parse(read(out / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->find_address("Model_video")->type, "text");
    // Kept whole for the comparison with the second build at the end.
    const std::string first = read(out / cat->find_bundle("b")->file);
    auto b = std::as_bytes(std::span(first.data(), first.size()));
    auto bundle = pelumo::Bundle::parse(std::vector<std::byte>(b.begin(), b.end()), &error);
    ASSERT_TRUE(bundle) << error;
    const auto wav = bundle->payload(*bundle->find("Model"));
    const double seconds = static_cast<double>(wav.size() - 44) / 2 / 22050;
    for (const char* name : {"Model_video", "Model_webm"}) {
        const auto video = bundle->payload(*bundle->find(name));
        // The probe needs a real file, so the payload is written into the output directory. It
        // disappears with that directory before the rebuild.
        const fs::path file = out / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(video.data()),
                   static_cast<std::streamsize>(video.size()));
        // Prints one line for each stream's codec and then the duration of the whole file on the
        // last line. The code below relies on that order.
        const std::string probe =
            "ffprobe -v error -show_entries format=duration:stream=codec_name "
            "-of csv=p=0 " +
            file.string();
        std::FILE* p = ::popen(probe.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        std::string text;
        while (std::fgets(buf, sizeof buf, p)) text += buf;
        ::pclose(p);
        // The loop variable is a character pointer, so it is made a string first; comparing the
        // pointers would compare addresses instead of names.
        EXPECT_NE(text.find(std::string(name) == "Model_video" ? "h264" : "vp9"), std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(name) == "Model_video" ? "aac" : "opus"), std::string::npos)
            << text;
        // The text ends in a newline, so the search for the previous one starts at the character
        // before it. In "h264\naac\n1.523\n", 15 characters long, the search from 13 finds the
        // newline at 8, and the number is read from 9.
        const double duration = std::stod(text.substr(text.rfind('\n', text.size() - 2) + 1));
        // Encoded sound and pictures come in whole frames, so the file can be slightly longer or
        // shorter than the samples it was made from.
        EXPECT_NEAR(duration, seconds, 0.15) << name;
    }
    // Removing the output forces a full build; over the old output, unchanged files could pass
    // without being made again.
    fs::remove_all(out);
    ASSERT_TRUE(build().empty());
    // The path comes from the first build's catalog. If the second build named its bundle file
    // differently, the read would give an empty string and fail too.
    EXPECT_EQ(read(out / cat->find_bundle("b")->file), first) << "the same bytes again";
}

// A drawn picture is a sprite: its payload is the PNG of its size, and a video can show it.
TEST_F(BadSource, DrawnPicturesAreSpritesThatVideosCanShow) {
    write(src / "b/Night.pic.json", R"({"size": [96, 64], "sky": "night",
        "items": [{"shape": "moon", "at": [0.7, 0.3], "size": 0.4}]})");
    write(src / "b/Model.say.json", R"({"text": "明月"})");
    // "Night" is the address of the drawn picture, given in the same way as that of a PNG file.
    write(src / "b/Night_video.video.json", R"({"picture": "Night", "narration": "Model"})");
    auto problems = build();
    ASSERT_TRUE(problems.empty()) << problems.text();
    std::string error;
    auto cat = pelumo::Catalog::parse(read(out / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    ASSERT_NE(cat->find_address("Night"), nullptr);
    EXPECT_EQ(cat->find_address("Night")->type, "sprite");
    const std::string text = read(out / cat->find_bundle("b")->file);
    auto b = std::as_bytes(std::span(text.data(), text.size()));
    auto bundle = pelumo::Bundle::parse(std::vector<std::byte>(b.begin(), b.end()), &error);
    ASSERT_TRUE(bundle) << error;
    const auto png = bundle->payload(*bundle->find("Night"));
    // The first 24 bytes are the 8-byte signature, the first chunk's length and type at 4 bytes
    // each, then width and height. This bound keeps the reads below inside the payload.
    ASSERT_GT(png.size(), 24u);
    // PNG stores numbers with the highest byte first: 00 00 00 60 in hexadecimal is 96.
    auto be32 = [&](std::size_t at) {
        return (std::to_integer<int>(png[at]) << 24) | (std::to_integer<int>(png[at + 1]) << 16) |
               (std::to_integer<int>(png[at + 2]) << 8) | std::to_integer<int>(png[at + 3]);
    };
    // Byte 0 of the signature is not a letter, so the readable part is compared from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 1, 3), "PNG");
    EXPECT_EQ(be32(16), 96);
    EXPECT_EQ(be32(20), 64);
    EXPECT_GT(bundle->payload(*bundle->find("Night_video")).size(), 1000u);
}

// An atlas drawn from picture sources: each picture is drawn and packed, in the listed order, left
// to right and onto the next row when the row is full, two pixels apart with its edge repeated
// into the gap; its sprite's rect is where it landed, and the sources are no sprites of their own.
TEST_F(BadSource, AnAtlasDrawnFromPicturesHasEachFrameAtItsRectangle) {
    // The sizes are chosen to force a new row. Red and Blue fill the first row up to x = 62, and
    // Wide would need 64 + 2000 = 2064 pixels beside them.
    write(src / "b/Icons/Red.pic.json", R"({"size": [40, 30], "sky": "#ff0000", "items": []})");
    write(src / "b/Icons/Blue.pic.json", R"({"size": [20, 50], "sky": "#0000ff", "items": []})");
    write(src / "b/Icons/deep/Wide.pic.json",
          R"({"size": [2000, 16], "sky": "#00ff00", "items": []})");
    drawn_atlas(R"([{"name": "Icons_red", "picture": "Icons/Red.pic.json"},
        {"name": "Icons_blue", "picture": "Icons/Blue.pic.json", "border": [2, 2, 2, 2]},
        {"name": "Icons_wide", "picture": "Icons/deep/Wide.pic.json"}])");
    auto problems = build();
    ASSERT_TRUE(problems.empty()) << problems.text();
    std::string error;
    auto cat = pelumo::Catalog::parse(read(out / "catalog.json"), &error);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->find_address("Icons")->type, "atlas");
    for (const char* source : {"Red", "Blue", "Wide"})
        EXPECT_EQ(cat->find_address(source), nullptr) << source << " belongs to the atlas";
    const auto bundle = read_bundle(out, *cat, "b");
    const auto* entry = bundle.find("Icons");
    ASSERT_NE(entry, nullptr);
    const auto& sprites = entry->meta["sprites"];
    ASSERT_EQ(sprites.size(), 3u);
    // The expected places follow from the sizes: Blue starts at 40 + 2 = 42, and the second row at
    // the tallest height of the first plus the gap, 50 + 2 = 52. The atlas is then as wide as
    // Wide, 2000, and 52 + 16 = 68 high.
    const struct {
        const char* name;
        std::vector<int> rect;
        int r, g, b;
    } frames[] = {{"Icons_red", {0, 0, 40, 30}, 255, 0, 0},
                  {"Icons_blue", {42, 0, 20, 50}, 0, 0, 255},
                  {"Icons_wide", {0, 52, 2000, 16}, 0, 255, 0}};
    const Decoded atlas(payload_of(bundle, "Icons"));
    ASSERT_TRUE(atlas.ok());
    EXPECT_EQ(atlas.width(), 2000);
    EXPECT_EQ(atlas.height(), 68);
    // Exact equality is right here, as each picture is one flat opaque colour and PNG loses
    // nothing.
    auto is = [](const Pixel& p, int r, int g, int b) {
        return p.r == r && p.g == g && p.b == b && p.a == 255;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& f = frames[i];
        EXPECT_EQ(sprites[i]["name"], f.name);
        EXPECT_EQ(sprites[i]["rect"].get<std::vector<int>>(), f.rect) << f.name;
        // The source path is only an input to the build; in the packed atlas the rectangle takes
        // its place.
        EXPECT_FALSE(sprites[i].contains("picture")) << f.name;
        // The far corner is inclusive, hence the - 1: Blue at [42, 0, 20, 50] ends at (61, 49).
        // Testing the corners as well as the centre catches a frame that is shifted by a single
        // pixel.
        const int x0 = f.rect[0], y0 = f.rect[1], x1 = x0 + f.rect[2] - 1, y1 = y0 + f.rect[3] - 1;
        for (auto [x, y] :
             {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
            EXPECT_TRUE(is(atlas.at(x, y), f.r, f.g, f.b)) << f.name << " at " << x << ", " << y;
    }
    EXPECT_EQ(sprites[1]["border"], nlohmann::json::parse("[2, 2, 2, 2]"));
    // The gaps: each frame's edge one pixel out, and nothing where no frame is near.
    EXPECT_TRUE(is(atlas.at(40, 10), 255, 0, 0));
    // Red ends at x = 39 and Blue starts at 42, so of the two gap columns 40 repeats Red's edge
    // and 41 repeats Blue's. The same split holds between the rows: y = 50 belongs to Blue above
    // and 51 to Wide below.
    EXPECT_TRUE(is(atlas.at(41, 10), 0, 0, 255));
    EXPECT_TRUE(is(atlas.at(10, 30), 255, 0, 0));
    EXPECT_TRUE(is(atlas.at(10, 51), 0, 255, 0));
    EXPECT_TRUE(is(atlas.at(52, 50), 0, 0, 255));
    // Red ends at y = 29 and only one row is repeated below it, so at 40 the space that Blue's
    // greater height leaves must still be fully transparent.
    EXPECT_EQ(atlas.at(10, 40).a, 0);
    EXPECT_EQ(atlas.at(100, 20).a, 0);
    // The same sources, the same bytes.
    const auto first = read(out / cat->find_bundle("b")->file);
    fs::remove_all(out);
    ASSERT_TRUE(build().empty());
    EXPECT_EQ(read(out / cat->find_bundle("b")->file), first);
}

// Punctuation stays with the clause it ends, and line breaks are dropped without a trace.
TEST(Clauses, SplitAtPunctuationAndLineBreaks) {
    EXPECT_EQ(split_clauses("床前明月光，疑是地上霜。\n举头望明月"),
              (std::vector<std::string>{"床前明月光，", "疑是地上霜。", "举头望明月"}));
    // The space after the comma remains at the head of " world!", so only line breaks are removed
    // and not spaces. The dots on the last line are punctuation with nothing to say and give no
    // clause.
    EXPECT_EQ(split_clauses("Hello, world!\r\n\n……"),
              (std::vector<std::string>{"Hello,", " world!"}));
    EXPECT_TRUE(split_clauses("。\n，").empty());
}

// Runs a table of cases, each making one change to the sound tree. A case passes if some problem
// has exactly the given file and contains the given message.
TEST_F(BadSource, EachProblemNamesItsFileAndWhatIsWrong) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the table's functions capture nothing and can write
        // to its source tree or its element paths.
        std::function<void(BadSource&)> change;
        std::string file;
        std::string message;
    };
    // File names are relative to the source root and use forward slashes. Messages are fragments,
    // so the wording around them may change without touching the table.
    const std::vector<Case> cases = {
        {"bad JSON", [](BadSource& t) { write(t.src / "b/Steps.json", "[1, 2,"); }, "b/Steps.json",
         "invalid JSON at line 1"},
        {"template without name",
         [](BadSource& t) { write(t.src / "b/Panel.template.json", R"({"children":[]})"); },
         "b/Panel.template.json", "needs a \"name\""},
        {"template with a bad rect",
         [](BadSource& t) {
             write(t.src / "b/Panel.template.json",
                   R"({"name":"Panel","children":[{"name":"Top","rect":{"pos":[1]}}]})");
         },
         "b/Panel.template.json", "Top: rect.pos must be [x, y]"},
        {"missing element path",
         [](BadSource& t) { write(t.paths, R"({"Panel": ["Top/Missing"]})"); },
         "b/Panel.template.json", "element \"Top/Missing\""},
        {"reference to a missing address", [](BadSource& t) { fs::remove(t.src / "b/Steps.json"); },
         "b/Chapter.data.json", "names missing text \"Steps\""},
        {"reference of the wrong kind",
         [](BadSource& t) {
             // "Notes" exists, so the missing-address check lets it through and the mismatch of
             // kind has to be found separately.
             write(t.src / "b/Chapter.data.json", R"({"class":"ClassResContainer","fields":{
                   "Ch_Type":4,"Ch_JsonData":{"address":"Steps","type":"text"},
                   "CH_PNGSprites":[{"address":"Notes","type":"sprite"}]}})");
         },
         "b/Chapter.data.json", "\"Notes\" as a sprite but it is a text"},
        {"bad chapter kind",
         [](BadSource& t) {
             write(t.src / "b/Chapter.data.json", R"({"class":"ClassResContainer","fields":{
                   "Ch_Type":11,"Ch_JsonData":{"address":"Steps","type":"text"}}})");
         },
         "b/Chapter.data.json", "Ch_Type"},
        {"class with three chapters",
         [](BadSource& t) {
             // The same existing chapter is named three times, so each reference resolves and the
             // count is what is left to complain about.
             write(t.src / "b/1001.data.json", R"({"class":"ClassInfoContainer","fields":{
                   "ClassCharpterList":[{"address":"Chapter","type":"data"},
                   {"address":"Chapter","type":"data"},{"address":"Chapter","type":"data"}]}})");
         },
         "b/1001.data.json", "has 3 chapters"},
        {"class table with a gap and a wrong ChResName",
         [](BadSource& t) {
             // The columns that are the same in both rows are kept here, so the rows below differ
             // visibly in their ID, index and ChResName.
             const std::string row = R"("ClassType":1,"ClassPicPath":"","CoverPath":"",
                 "TitlePath":"","Title":"t","Des":"d","VoicePath":"")";
             // The IDs jump from 1 to 3. The ChResName values are wrong as well, but the message
             // looked for is the one about the gap.
             write(t.src / "b/ClassTable.json",
                   "[{\"ClassID\":1,\"ClassIndex\":1,\"ChResName\":\"\"," + row +
                       "},{\"ClassID\":3,\"ClassIndex\":2,\"ChResName\":\"7\"," + row + "}]");
         },
         "b/ClassTable.json", "consecutive"},
        {"unknown kind of file", [](BadSource& t) { write(t.src / "b/model.fbx", "x"); },
         "b/model.fbx", "unknown kind of file"},
        {"picture that is none", [](BadSource& t) { write(t.src / "b/Pic.png", "nope"); },
         "b/Pic.png", "not a PNG"},
        {"subtitles naming no narration",
         [](BadSource& t) { write(t.src / "b/Poem_srt.srt.json", R"({"narration":"Notes"})"); },
         "b/Poem_srt.srt.json", "names \"Notes\", which is no narration"},
        {"subtitles without a narration",
         [](BadSource& t) { write(t.src / "b/Poem_srt.srt.json", R"({"voice":"cmn"})"); },
         "b/Poem_srt.srt.json", "needs \"narration\""},
        {"video naming no picture",
         [](BadSource& t) {
             write(t.src / "b/V.video.json", R"({"picture":"Notes","narration":"Notes"})");
         },
         "b/V.video.json", "names \"Notes\", which is no picture"},
        {"video without its sound",
         [](BadSource& t) { write(t.src / "b/V.video.json", R"({"picture":"Dot"})"); },
         "b/V.video.json", "a video needs \"narration\""},
        {"video in an unknown codec",
         [](BadSource& t) {
             write(t.src / "b/V.video.json",
                   R"({"picture":"Dot","narration":"Notes","codec":"gif"})");
         },
         "b/V.video.json", "\"codec\" must be"},
        {"picture with an unknown shape",
         [](BadSource& t) {
             // Items are counted from 1 in these messages, whereas the slots of a skeleton are
             // counted from 0.
             write(t.src / "b/Pic.pic.json",
                   R"({"size": [64, 64], "items": [{"shape": "dragon"}]})");
         },
         "b/Pic.pic.json", "item 1: unknown shape \"dragon\""},
        {"picture with a key its shape does not read",
         [](BadSource& t) {
             write(t.src / "b/Pic.pic.json",
                   R"({"size": [64, 64], "items": [{"shape": "moon", "points": []}]})");
         },
         "b/Pic.pic.json", "item 1 (moon): unknown key \"points\""},
        {"drawn atlas picture with an unknown shape",
         [](BadSource& t) {
             // The order matters: the helper writes a good One.pic.json, which the next call
             // replaces with the bad one. The problem must name the picture's file and not the
             // atlas.
             t.drawn_atlas();
             write(t.src / "b/Icons/One.pic.json",
                   R"({"size": [16, 16], "items": [{"shape": "dragon"}]})");
         },
         "b/Icons/One.pic.json", "item 1: unknown shape \"dragon\""},
        {"drawn atlas picture that is no JSON",
         [](BadSource& t) {
             t.drawn_atlas();
             write(t.src / "b/Icons/One.pic.json", R"({"size": [16, 16],)");
         },
         "b/Icons/One.pic.json", "invalid JSON at line 1"},
        {"drawn atlas naming a missing picture",
         [](BadSource& t) {
             t.drawn_atlas(R"([{"name": "Icons_one", "picture": "Icons/None.pic.json"}])");
         },
         "b/Icons.atlas.json",
         "sprite \"Icons_one\": picture \"Icons/None.pic.json\" is not there"},
        {"drawn atlas naming a picture outside its folder",
         [](BadSource& t) {
             // The picture is really written to the other folder, so the refusal is about where it
             // lies and not about its absence.
             write(t.src / "c/Other.pic.json", R"({"size": [16, 16], "items": []})");
             t.drawn_atlas(R"([{"name": "Icons_one", "picture": "../c/Other.pic.json"}])");
         },
         "b/Icons.atlas.json", "\"picture\" must name a \".pic.json\" file in the atlas's folder"},
        {"drawn atlas naming a picture that is no picture source",
         [](BadSource& t) { t.drawn_atlas(R"([{"name": "Icons_one", "picture": "Art.png"}])"); },
         "b/Icons.atlas.json", "\"picture\" must name a \".pic.json\" file"},
        {"drawn sprite that also gives a rect",
         [](BadSource& t) {
             t.drawn_atlas(
                 R"([{"name": "Icons_one", "picture": "Icons/One.pic.json", "rect": [0, 0, 8, 8]}])");
         },
         "b/Icons.atlas.json", "sprite \"Icons_one\" gives a \"rect\""},
        {"drawn atlas that also has an image",
         [](BadSource& t) {
             t.drawn_atlas(R"([{"name": "Icons_one", "picture": "Icons/One.pic.json"}])",
                           R"("image": "Art.png", )");
         },
         "b/Icons.atlas.json", "has no \"image\""},
        {"drawn atlas with a sprite that has no picture",
         [](BadSource& t) {
             // The first sprite has a picture, which makes this a drawn atlas; the second then may
             // not go without one.
             t.drawn_atlas(
                 R"([{"name": "Icons_one", "picture": "Icons/One.pic.json"}, {"name": "Icons_two"}])");
         },
         "b/Icons.atlas.json", "sprite \"Icons_two\" needs a \"picture\""},
        {"narration without text",
         [](BadSource& t) { write(t.src / "b/Hello.say.json", R"({"voice":"cmn"})"); },
         "b/Hello.say.json", "needs a non-empty \"text\""},
        {"the same address twice", [](BadSource& t) { write(t.src / "c/Notes.txt", "again"); },
         "c/Notes.txt", "address \"Notes\" is also b/Notes.txt"},
        {"no version", [](BadSource& t) { write(t.src / "pack.json", "{}"); }, "pack.json",
         "version"},
        {"skeleton slot on an unknown bone",
         [](BadSource& t) { write(t.src / "b/Hand.skel.json", hand_skeleton("thumb")); },
         "b/Hand.skel.json", "slots[1]: bone \"thumb\" is not defined"},
        {"skeleton drawing a sprite its atlas lacks",
         [](BadSource& t) {
             // The bone keeps its default value and is passed only to reach the second argument.
             // The atlas "Art" exists but has "hand" as its single sprite.
             write(t.src / "b/Hand.skel.json", hand_skeleton("finger", "Art:thumb"));
         },
         "b/Hand.skel.json", "names missing sprite \"Art:thumb\""},
        {"skeleton drawing a sprite of an atlas that is none",
         [](BadSource& t) {
             // "Dot" is a plain picture, so the part after the colon has nothing to refer to; the
             // message is the same as for a sprite that an atlas lacks.
             write(t.src / "b/Hand.skel.json", hand_skeleton("finger", "Dot:hand"));
         },
         "b/Hand.skel.json", "names missing sprite \"Dot:hand\""},
        {"skeleton drawing a plain sprite that is missing",
         [](BadSource& t) { fs::remove(t.src / "b/Dot.png"); }, "b/Hand.skel.json",
         "names missing sprite \"Dot\""},
        {"skeleton that is no object",
         [](BadSource& t) { write(t.src / "b/Hand.skel.json", "[]"); }, "b/Hand.skel.json",
         "a skeleton is a JSON object"},
    };
    for (const auto& c : cases) {
        // The framework calls SetUp once for the whole test, so it is repeated here to undo the
        // last case. It also clears the output, without which the check for catalog.json could see
        // an older build.
        SetUp();
        c.change(*this);
        const auto problems = build();
        bool found = false;
        for (const auto& p : problems.list()) {
            // One change can cause several problems, so any match is enough and the others are
            // ignored. The file must match exactly, the message only in part.
            found = found || (p.file == c.file && p.message.find(c.message) != std::string::npos);
        }
        EXPECT_TRUE(found) << c.what << " gave:\n" << problems.text();
        EXPECT_FALSE(fs::exists(out / "catalog.json")) << c.what << ": nothing is written";
    }
}

// The row names class 1001 and the sprite "Icons_1001", and the tree has neither a container nor
// an atlas for them. The atlas name in the message is the part before the underscore.
TEST_F(BadSource, ClassTableIsCheckedAgainstItsContainersAndAtlas) {
    const std::string fields = R"("ClassType":1,"ClassIndex":1,"TitlePath":"","Title":"t",
        "Des":"d","VoicePath":"")";
    write(src / "b/ClassTable.json",
          "[{\"ClassID\":1001,\"ChResName\":\"1001\",\"ClassPicPath\":\"Icons_1001\","
          "\"CoverPath\":\"Cover\"," +
              fields + "}]");
    auto problems = build();
    // Both messages are looked for in the text of one build, so the checks must carry on after the
    // first problem they find in a row.
    const std::string text = problems.text();
    EXPECT_NE(text.find("ChResName \"1001\" names no ClassInfoContainer"), std::string::npos)
        << text;
    EXPECT_NE(text.find("ClassPicPath \"Icons_1001\" is no sprite of an atlas \"Icons\""),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace Tool
