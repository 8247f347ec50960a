// Pictures drawn from ".pic.json" sources: what they draw lands where the source says, every
// shape draws something, the same source gives the same bytes, and a bad source names its item
// and key.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "tests/tools/content/decoded_png.h"
#include "tools/content/picture_source.h"

namespace Tool {
namespace {

using json = nlohmann::json;

Decoded drawn(const json& doc) {
    std::string error;
    auto pic = parse_picture(doc, &error);
    EXPECT_TRUE(pic) << error << " in " << doc.dump();
    return Decoded(pic ? draw_picture(*pic) : std::vector<std::uint8_t>{});
}

bool near(const Pixel& p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

TEST(DrawnPicture, ShapesLandWhereTheSourceSaysOnTheSky) {
    const auto pic = drawn(json::parse(R"({"size": [400, 200], "sky": ["#000040", "#4080ff"],
        "items": [{"shape": "moon", "at": [0.75, 0.3], "size": 0.3},
                  {"shape": "box", "area": [0, 0.8, 0.5, 1], "color": "#20a020"},
                  {"shape": "moon", "at": [0.25, 0.3], "size": 0.3, "kind": "crescent"}]})"));
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.width(), 400);
    EXPECT_EQ(pic.height(), 200);
    // The sky runs from its first colour at the top to its last at the bottom.
    EXPECT_TRUE(near(pic.at(0.5, 0.0), 0, 0, 0x40, 20));
    EXPECT_TRUE(near(pic.at(0.99, 0.99), 0x40, 0x80, 0xff, 20));
    // The full moon is bright at its centre; the box covers the bottom left only.
    const Pixel moon = pic.at(0.75, 0.3);
    EXPECT_GT(moon.r, 200);
    EXPECT_GT(moon.g, 180);
    EXPECT_TRUE(near(pic.at(0.25, 0.9), 0x20, 0xa0, 0x20));
    EXPECT_FALSE(near(pic.at(0.75, 0.9), 0x20, 0xa0, 0x20));
    // The crescent is lit on its left and cut away on its right, where the sky shows.
    EXPECT_GT(pic.at(0.25 - 0.05, 0.3).r, 180);
    EXPECT_LT(pic.at(0.25 + 0.05, 0.26).r, 150);
}

TEST(DrawnPicture, WithoutASkyThePictureIsClearAroundItsShapes) {
    const auto pic = drawn(json::parse(R"({"size": [100, 100],
        "items": [{"shape": "ellipse", "area": [0.4, 0.4, 0.6, 0.6], "color": "#ff0000"}]})"));
    EXPECT_EQ(pic.at(0.05, 0.05).a, 0);
    EXPECT_EQ(pic.at(0.5, 0.5).a, 255);
    EXPECT_GT(pic.at(0.5, 0.5).r, 240);
}

// Rounded corners clip the sky and every shape: the corners are clear, the edges' middles are not.
TEST(DrawnPicture, RoundedCornersLeaveTheCornersClear) {
    const auto pic = drawn(json::parse(R"({"size": [100, 80], "sky": "#3060c0", "corner": 0.25,
        "items": [{"shape": "box", "area": [0, 0.5, 1, 1], "color": "#20a020"}]})"));
    ASSERT_TRUE(pic.ok());
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 79}, {99, 79}, {3, 3}, {96, 76}})
        EXPECT_EQ(pic.at(x, y).a, 0) << x << ", " << y;
    EXPECT_TRUE(near(pic.at(50, 0), 0x30, 0x60, 0xc0));
    EXPECT_TRUE(near(pic.at(0, 30), 0x30, 0x60, 0xc0));
    EXPECT_TRUE(near(pic.at(50, 79), 0x20, 0xa0, 0x20));
    EXPECT_EQ(pic.at(50, 79).a, 255);
    // The arc is antialiased: on the way in from the corner some pixel is partly covered.
    int partly = 0;
    for (int d = 0; d < 20; ++d) partly += pic.at(d, d).a > 0 && pic.at(d, d).a < 255;
    EXPECT_GT(partly, 0);
    EXPECT_EQ(pic.at(20, 20).a, 255);
}

TEST(DrawnPicture, FlipMirrorsAFigure) {
    const char* base = R"({"size": [200, 200], "sky": "#ffffff",
        "items": [{"shape": "goose", "at": [0.5, 0.9], "size": 0.7, "color": "#000000"%s}]})";
    auto doc = [&](const char* extra) {
        char text[512];
        std::snprintf(text, sizeof text, base, extra);
        return json::parse(text);
    };
    const auto left = drawn(doc("")), right = drawn(doc(R"(, "flip": true)"));
    int same = 0, mirrored = 0;
    for (int y = 0; y < 200; y += 4) {
        for (int x = 0; x < 200; x += 4) {
            const bool l = left.at(x, y).r < 128;
            same += l == (right.at(x, y).r < 128);
            mirrored += l == (right.at(199 - x, y).r < 128);
        }
    }
    EXPECT_GT(mirrored, 2450);  // of 2500 probes
    EXPECT_LT(same, mirrored - 50);
}

// Every shape, drawn alone with what it needs and nothing else, changes the picture.
TEST(DrawnPicture, EveryShapeDrawsSomething) {
    const json sky = json::parse(R"({"size": [160, 100], "sky": "#808080", "items": []})");
    const auto empty = drawn(sky);
    for (const auto& shape : picture_shapes()) {
        json doc = sky;
        json item = {{"shape", shape.name}};
        if (std::string(shape.name) == "polygon")
            item["points"] = json::parse("[[0.1,0.1],[0.9,0.2],[0.5,0.9]]");
        if (std::string(shape.name) == "line")
            item["points"] = json::parse("[[0.1,0.1],[0.9,0.9]]");
        if (std::find(shape.keys.begin(), shape.keys.end(), "at") != shape.keys.end()) {
            item["at"] = {0.5, 0.8};
            item["size"] = 0.6;
        }
        doc["items"].push_back(item);
        const auto pic = drawn(doc);
        EXPECT_GT(pic.differing(empty), 80) << shape.name << " drew (almost) nothing";
        for (const auto& kind : shape.kinds) {
            item["kind"] = kind;
            doc["items"] = json::array({item});
            EXPECT_GT(drawn(doc).differing(empty), 80) << shape.name << " " << kind;
        }
    }
}

TEST(DrawnPicture, TheSameSourceGivesTheSameBytes) {
    const auto doc = json::parse(R"({"size": [300, 200], "sky": "night",
        "items": [{"shape": "stars", "count": 40, "seed": 9}, {"shape": "water", "at": [0, 0.6]},
                  {"shape": "boat", "at": [0.5, 0.8], "size": 0.3}]})");
    std::string error;
    auto a = parse_picture(doc, &error), b = parse_picture(doc, &error);
    ASSERT_TRUE(a && b) << error;
    EXPECT_EQ(draw_picture(*a), draw_picture(*b));
    // Another seed scatters the stars elsewhere.
    auto other = doc;
    other["items"][0]["seed"] = 10;
    auto moved = parse_picture(other, &error);
    ASSERT_TRUE(moved) << error;
    EXPECT_NE(draw_picture(*a), draw_picture(*moved));
}

TEST(DrawnPicture, ABadSourceNamesTheItemAndWhatIsWrong) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {R"([])", "must be a JSON object"},
        {R"({"size": [10, 100], "items": []})", "\"size\" must be [width, height]"},
        {R"({"size": [100, 100], "items": [], "colour": 1})", "unknown key \"colour\""},
        {R"({"size": [100, 100], "corner": 0.8, "items": []})",
         "\"corner\" must be a number from 0 to 0.5"},
        {R"({"size": [100, 100], "sky": "noon", "items": []})", "\"sky\" must be one of night"},
        {R"({"size": [100, 100]})", "\"items\" must be a list"},
        {R"({"size": [100, 100], "items": [{"at": [0, 0]}]})", "item 1: needs \"shape\""},
        {R"({"size": [100, 100], "items": [{"shape": "box"}, {"shape": "dragon"}]})",
         "item 2: unknown shape \"dragon\""},
        {R"({"size": [100, 100], "items": [{"shape": "moon", "area": [0, 0, 1, 1]}]})",
         "item 1 (moon): unknown key \"area\""},
        {R"({"size": [100, 100], "items": [{"shape": "moon", "kind": "half"}]})",
         "item 1 (moon): \"kind\" must be one of: full, crescent"},
        {R"({"size": [100, 100], "items": [{"shape": "box", "kind": "round"}]})",
         "item 1 (box): unknown key \"kind\""},
        {R"({"size": [100, 100], "items": [{"shape": "sun", "color": "yellow"}]})",
         "\"color\" must be \"#rrggbb\""},
        {R"({"size": [100, 100], "items": [{"shape": "sun", "at": [0.5]}]})",
         "\"at\" must be [x, y]"},
        {R"({"size": [100, 100], "items": [{"shape": "sun", "size": 0}]})",
         "\"size\" must be a number above 0"},
        {R"({"size": [100, 100], "items": [{"shape": "box", "area": [0.5, 0, 0.2, 1]}]})",
         "\"area\" must be [x0, y0, x1, y1] with x0 < x1"},
        {R"({"size": [100, 100], "items": [{"shape": "polygon", "points": [[0, 0], [1, 1]]}]})",
         "\"points\" must be a list of at least 3"},
        {R"({"size": [100, 100], "items": [{"shape": "line"}]})",
         "item 1 (line): needs \"points\""},
        {R"({"size": [100, 100], "items": [{"shape": "stars", "count": 0}]})",
         "\"count\" must be a whole number"},
        {R"({"size": [100, 100], "items": [{"shape": "cloud", "opacity": 2}]})",
         "\"opacity\" must be a number from 0 to 1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_picture(json::parse(c.source), &error)) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " gave: " << error;
    }
}

// How many colours a picture shows, probed every other pixel.
std::size_t colours_of(const Decoded& pic) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < pic.height(); y += 2) {
        for (int x = 0; x < pic.width(); x += 2) {
            const Pixel p = pic.at(x, y);
            colours.insert(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
        }
    }
    return colours.size();
}

// The picture sources of the chapter kinds' icons (pictograms on a disc, not scenes).
const std::filesystem::path kChapterIcons =
    std::filesystem::path(PELUMO_SOURCE_DIR) / "content/course/ui/ChapterIcons";

// The sample course's covers, chapter pictures and the hall's pictures are drawn, with the
// shading of a picture rather than a few flat colours.
TEST(DrawnPicture, TheSampleCoursePicturesAreDrawnScenes) {
    namespace fs = std::filesystem;
    const fs::path course = fs::path(PELUMO_SOURCE_DIR) / "content/course";
    const json table = json::parse(std::ifstream(course / "hall/ClassTable.json"));
    for (const auto& row : table) {
        const std::string cls = "class_" + row["ChResName"].get<std::string>();
        EXPECT_TRUE(fs::exists(course / cls / (row["CoverPath"].get<std::string>() + ".pic.json")))
            << row["CoverPath"] << " is drawn";
    }
    int pictures = 0;
    for (const auto& e : fs::recursive_directory_iterator(course)) {
        const std::string name = e.path().filename().string();
        if (name.size() < 9 || name.compare(name.size() - 9, 9, ".pic.json") != 0)
            continue;
        if (e.path().parent_path() == kChapterIcons)
            continue;  // pictograms, below
        ++pictures;
        EXPECT_GT(colours_of(drawn(json::parse(std::ifstream(e.path())))), 300u) << name;
    }
    EXPECT_GE(pictures, 6 + 13 + 6 + 9);
}

// Each chapter kind's icon is a shaded picture of its own, unlike every other kind's, and its
// locked "_Gray" form is the same picture with (almost) no colour left.
TEST(DrawnPicture, EachChapterKindHasItsOwnIconAndAGreyForm) {
    const char* kinds[] = {"QLQS", "RSHZ", "CYJX", "ZSYX", "CKCZ", "JYLJ", "GYYW", "GSJS", "KTHD"};
    auto icon = [](const std::string& name) {
        return drawn(json::parse(std::ifstream(kChapterIcons / (name + ".pic.json"))));
    };
    // The mean distance of a pixel's colour from grey.
    auto chroma = [](const Decoded& pic) {
        double sum = 0;
        for (int y = 0; y < pic.height(); ++y) {
            for (int x = 0; x < pic.width(); ++x) {
                const Pixel p = pic.at(x, y);
                sum += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
            }
        }
        return sum / (pic.width() * pic.height());
    };
    std::vector<Decoded> icons;
    for (const char* kind : kinds) {
        auto coloured = icon(kind);
        const auto grey = icon(std::string(kind) + "_Gray");
        EXPECT_EQ(coloured.width(), 160) << kind;
        EXPECT_EQ(grey.width(), 160) << kind;
        EXPECT_GT(colours_of(coloured), 150u) << kind;
        EXPECT_GT(colours_of(grey), 80u) << kind;
        EXPECT_LT(chroma(grey), chroma(coloured) / 3) << kind;
        // The same picture: the greyed form keeps the shapes.
        EXPECT_LT(grey.differing(coloured), 160 * 160) << kind;
        icons.push_back(std::move(coloured));
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
        for (std::size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(icons[i].differing(icons[j]), 160 * 160 / 4) << kinds[i] << " " << kinds[j];
    }
}

}  // namespace
}  // namespace Tool
