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

#include "tools/content/picture_source.h"

namespace Tool {
namespace {

using json = nlohmann::json;

struct Pixel {
    int r, g, b, a;
};

// A decoded PNG, read pixel by pixel.
class Decoded {
public:
    explicit Decoded(const std::vector<std::uint8_t>& png) : bytes_(png) {
        surface_.reset(cairo_image_surface_create_from_png_stream(read, this));
    }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    Pixel at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   y * cairo_image_surface_get_stride(surface_.get());
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        const bool alpha = cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_ARGB32;
        return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), alpha ? int(v >> 24) : 255};
    }
    Pixel at(double fx, double fy) const {
        return at(static_cast<int>(fx * (width() - 1)), static_cast<int>(fy * (height() - 1)));
    }
    // How many pixels differ from the picture drawn without the shape.
    int differing(const Decoded& other) const {
        int n = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const Pixel a = at(x, y), b = other.at(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) +
                         std::abs(a.a - b.a) >
                     12;
            }
        }
        return n;
    }

private:
    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
        auto* self = static_cast<Decoded*>(closure);
        if (self->offset_ + length > self->bytes_.size())
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, self->bytes_.data() + self->offset_, length);
        self->offset_ += length;
        return CAIRO_STATUS_SUCCESS;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{
        nullptr, cairo_surface_destroy};
};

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

// The sample course's covers and chapter pictures are drawn, with the shading of a picture
// rather than a few flat colours.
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
        ++pictures;
        const auto pic = drawn(json::parse(std::ifstream(e.path())));
        std::set<std::uint32_t> colours;
        for (int y = 0; y < pic.height(); y += 2) {
            for (int x = 0; x < pic.width(); x += 2) {
                const Pixel p = pic.at(x, y);
                colours.insert(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        }
        EXPECT_GT(colours.size(), 300u) << name;
    }
    EXPECT_GE(pictures, 6 + 13);
}

}  // namespace
}  // namespace Tool
