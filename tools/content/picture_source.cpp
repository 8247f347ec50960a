/*
 * Turns a JSON description into a checked list of shapes, renders that list with cairo and encodes
 * the result as PNG. parse_picture validates the document up front, handing the keys of an item to
 * read_key, and stops at the first problem with a text in error. The drawing half does not repeat
 * those checks: it relies on sizes being in range and shape names being known.
 * draw_picture_surface paints the sky and then the items in list order on one shared context, and
 * draw_picture_file chains reading, parsing, drawing and writing into an exit status.
 */
#include "tools/content/picture_source.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>

#include "tools/content/picture_figures_common.h"

namespace Tool {
namespace {

using json = nlohmann::json;

// Accepts "#" followed by 6 or 8 hex digits and gives channels from 0 to 1; without the last pair
// alpha is 1. For example "#ff8000" becomes red 1, green 128/255 (about 0.5), blue 0, alpha 1.
std::optional<Colour> parse_colour(const json& j) {
    if (!j.is_string())
        return std::nullopt;
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        !std::all_of(s.begin() + 1, s.end(),
                     [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
        return std::nullopt;
    // stoi throws on text that is not a number, so this depends on the digit check above having
    // passed.
    auto byte = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0; };
    return Colour{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0};
}

// One colour or a list of them (a gradient, top to bottom).
std::optional<std::vector<Colour>> parse_paint(const json& j) {
    std::vector<Colour> out;
    if (j.is_array()) {
        for (const auto& item : j) {
            auto c = parse_colour(item);
            // One bad entry rejects the whole list, so a gradient is not silently drawn with a
            // colour left out.
            if (!c)
                return std::nullopt;
            out.push_back(*c);
        }
    } else if (auto c = parse_colour(j)) {
        out.push_back(*c);
    }
    // Catches both an empty list and a single value that is not a colour. A paint that was given
    // therefore has at least one colour, which code calling front() or back() on it needs.
    if (out.empty())
        return std::nullopt;
    return out;
}

// The type and length are tested first, so callers may index the n elements and read them as
// numbers once this returns true.
bool numbers(const json& j, std::size_t n) {
    return j.is_array() && j.size() == n &&
           std::all_of(j.begin(), j.end(), [](const json& v) { return v.is_number(); });
}

std::string list_of(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Reads one key of an item; returns what is wrong with it, or an empty text.
std::string read_key(const std::string& key, const json& v, const PictureShape& shape,
                     PictureItem& it) {
    if (key == "at") {
        if (!numbers(v, 2))
            return "\"at\" must be [x, y], fractions of the picture's width and height";
        it.x = v[0], it.y = v[1];
    } else if (key == "size") {
        // The type test has to come first, because get<double>() throws on a value that is not a
        // number. The other keys below follow the same order.
        if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 10)
            return "\"size\" must be a number above 0 (a fraction of the picture's height)";
        it.size = v, it.size_given = true;
    } else if (key == "color" || key == "accent") {
        auto p = parse_paint(v);
        if (!p)
            return "\"" + key + "\" must be \"#rrggbb\", \"#rrggbbaa\" or a list of them";
        (key == "color" ? it.colours : it.accents) = std::move(*p);
    } else if (key == "area") {
        // The comparisons are strict, so an area without width or height is refused.
        if (!numbers(v, 4) || v[0].get<double>() >= v[2].get<double>() ||
            v[1].get<double>() >= v[3].get<double>())
            return "\"area\" must be [x0, y0, x1, y1] with x0 < x1 and y0 < y1";
        for (int i = 0; i < 4; ++i) it.area[i] = v[i];
    } else if (key == "points") {
        // A polygon needs three corners to enclose anything; the other shapes with points get by
        // with two.
        const std::size_t least = std::string(shape.name) == "polygon" ? 3 : 2;
        if (!v.is_array() || v.size() < least ||
            !std::all_of(v.begin(), v.end(), [](const json& p) { return numbers(p, 2); }))
            return "\"points\" must be a list of at least " + std::to_string(least) + " [x, y]";
        for (const auto& p : v) it.points.emplace_back(p[0].get<double>(), p[1].get<double>());
    } else if (key == "width" || key == "radius") {
        // A width of 0 is refused, while a radius of 0 is accepted.
        if (!v.is_number() || v.get<double>() < 0 || (key == "width" && v.get<double>() == 0))
            return "\"" + key + "\" must be a number above 0 (a fraction of the picture's height)";
        (key == "width" ? it.width : it.radius) = v;
    } else if (key == "opacity") {
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
            return "\"opacity\" must be a number from 0 to 1";
        it.opacity = v;
    } else if (key == "angle") {
        if (!v.is_number())
            return "\"angle\" must be a number of degrees";
        it.angle = v;
    } else if (key == "count") {
        // The lower limit of 1 keeps 0 free: the bamboo and flower figures take a count of 0 as a
        // request for their own default number.
        if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 500)
            return "\"count\" must be a whole number from 1 to 500";
        it.count = v;
    } else if (key == "seed") {
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
            return "\"seed\" must be a whole number of 0 or more";
        // Only the low 32 bits are kept, so 4294967297 draws the same as seed 1.
        it.seed = static_cast<std::uint32_t>(v.get<std::int64_t>());
    } else if (key == "flip") {
        if (!v.is_boolean())
            return "\"flip\" must be true or false";
        it.flip = v;
    } else if (key == "kind") {
        if (!v.is_string() || std::find(shape.kinds.begin(), shape.kinds.end(),
                                        v.get<std::string>()) == shape.kinds.end())
            return "\"kind\" must be one of: " + list_of(shape.kinds);
        it.kind = v;
    }
    // A key that the shape lists but no branch above handles also ends here, accepted without
    // effect, so a new key needs its own branch.
    return {};
}

std::vector<std::string> shape_names() {
    std::vector<std::string> out;
    for (const auto& s : picture_shapes()) out.push_back(s.name);
    return out;
}

// Cairo calls this repeatedly with successive pieces of the PNG, and closure is the vector that
// png_of passed in. Pieces must be added at the end, in order; returning success tells cairo to go
// on.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Its colours must be well-formed hex texts, because parse_picture dereferences the parsed
// result without testing it.
const std::vector<std::pair<std::string, std::vector<std::string>>>& picture_skies() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> skies = {
        {"night", {"#0e1838", "#24366e", "#43598f"}},  {"dusk", {"#3a3d78", "#c9738a", "#f5b47a"}},
        {"dawn", {"#8cb6e6", "#f4d3b4", "#fbe8c6"}},   {"day", {"#69b4ea", "#bfe3f8", "#e8f6fd"}},
        {"spring", {"#9fd3f2", "#d7eef6", "#eaf6e2"}}, {"paper", {"#fbf4e4", "#f0e2c4"}},
    };
    return skies;
}

std::optional<PictureSource> parse_picture(const json& doc, std::string* error) {
    // Writes through error unconditionally, so callers must pass a valid pointer. On success the
    // text is left as it was.
    auto fail = [&](std::string why) {
        *error = std::move(why);
        return std::nullopt;
    };
    if (!doc.is_object())
        return fail("a picture must be a JSON object with \"size\" and \"items\"");
    for (const auto& [key, value] : doc.items()) {
        if (key != "size" && key != "sky" && key != "corner" && key != "items")
            return fail("unknown key \"" + key +
                        "\" (a picture has \"size\", \"sky\", \"corner\" and \"items\")");
    }
    PictureSource pic;
    // A missing key yields a null value, which fails the array test and gets the same message as a
    // malformed size. value() throws on anything but an object, hence the earlier is_object test.
    const json& size = doc.value("size", json());
    if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
        !size[1].is_number_integer() || size[0].get<int>() < 16 || size[1].get<int>() < 16 ||
        size[0].get<int>() > 2048 || size[1].get<int>() > 2048)
        return fail("\"size\" must be [width, height] in pixels, each from 16 to 2048");
    pic.width = size[0], pic.height = size[1];
    if (doc.contains("sky")) {
        const json& sky = doc["sky"];
        bool named = false;
        for (const auto& [name, colours] : picture_skies()) {
            if (sky.is_string() && sky.get<std::string>() == name) {
                named = true;
                for (const auto& c : colours) pic.sky.push_back(*parse_colour(c));
            }
        }
        // Text that names no sky may still be a single hex colour, so the paint is tried before
        // giving up.
        if (!named) {
            auto p = parse_paint(sky);
            if (!p) {
                std::vector<std::string> names;
                for (const auto& s : picture_skies()) names.push_back(s.first);
                return fail("\"sky\" must be one of " + list_of(names) +
                            ", or colours \"#rrggbb\" from top to bottom");
            }
            pic.sky = std::move(*p);
        }
    }
    if (doc.contains("corner")) {
        const json& corner = doc["corner"];
        if (!corner.is_number() || corner.get<double>() < 0 || corner.get<double>() > 0.5)
            return fail("\"corner\" must be a number from 0 to 0.5 (a fraction of the height)");
        pic.corner = corner;
    }
    const json& items = doc.value("items", json());
    if (!items.is_array())
        return fail("\"items\" must be a list of shapes");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& j = items[i];
        const std::string where = "item " + std::to_string(i + 1);
        if (!j.is_object() || !j.contains("shape") || !j["shape"].is_string())
            return fail(where + ": needs \"shape\", one of: " + list_of(shape_names()));
        const PictureShape* shape = find_picture_shape(j["shape"]);
        if (!shape)
            return fail(where + ": unknown shape \"" + j["shape"].get<std::string>() +
                        "\" (one of: " + list_of(shape_names()) + ")");
        PictureItem it;
        it.shape = shape->name;
        // The first kind listed is the default; a "kind" key in the item replaces it in the loop
        // below.
        if (!shape->kinds.empty())
            it.kind = shape->kinds.front();
        const std::string named = where + " (" + shape->name + ")";
        for (const auto& [key, value] : j.items()) {
            if (key == "shape")
                continue;
            // The kind is allowed by the shape having kinds, not by its key list, so it needs a
            // separate test here and in the message.
            if (std::find(shape->keys.begin(), shape->keys.end(), key) == shape->keys.end() &&
                !(key == "kind" && !shape->kinds.empty()))
                return fail(named + ": unknown key \"" + key + "\" (it reads: " +
                            list_of(shape->keys) + (shape->kinds.empty() ? "" : ", kind") + ")");
            if (auto why = read_key(key, value, *shape, it); !why.empty())
                return fail(named + ": " + why);
        }
        // These two have no outline of their own to fall back on. This must wait until all keys
        // are read, since "points" may come at any place.
        if ((it.shape == "polygon" || it.shape == "line") && it.points.empty())
            return fail(named + ": needs \"points\"");
        pic.items.push_back(std::move(it));
    }
    return pic;
}

PictureSurface draw_picture_surface(const PictureSource& pic) {
    // The format without an alpha channel is used only if the sky covers each pixel fully. The
    // test for an empty sky is needed because all_of is true for an empty list.
    const bool opaque =
        pic.corner == 0 && !pic.sky.empty() &&
        std::all_of(pic.sky.begin(), pic.sky.end(), [](const Colour& c) { return c.a >= 1; });
    PictureSurface surface(
        cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pic.width,
                                   pic.height),
        cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    if (pic.corner > 0) {
        // Everything is drawn inside the rounded outline; the corners stay transparent.
        const double r = std::min(pic.corner * pic.height, std::min(pic.width, pic.height) / 2.0);
        picture::rounded_box_path(cr.get(), 0, 0, pic.width, pic.height, r);
        cairo_clip(cr.get());
    }
    if (!pic.sky.empty()) {
        set_paint(cr.get(), pic.sky, 0, pic.height);
        cairo_paint(cr.get());
    }
    PictureCanvas canvas{cr.get(), static_cast<double>(pic.width), static_cast<double>(pic.height)};
    for (const auto& item : pic.items) {
        // Save and restore keep one item's transform, clip and line settings from reaching the
        // next. The current path is not part of that saved state, so it is cleared separately.
        cairo_save(cr.get());
        cairo_new_path(cr.get());
        // The lookup result is used without a null test, so a PictureSource built by hand must
        // name only known shapes.
        find_picture_shape(item.shape)->draw(canvas, item);
        cairo_restore(cr.get());
    }
    // Finishes pending drawing, which cairo requires before a caller reads the pixels directly.
    cairo_surface_flush(surface.get());
    return surface;
}

std::vector<std::uint8_t> png_of(cairo_surface_t* surface) {
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(surface, append, &png);
    return png;
}

std::vector<std::uint8_t> draw_picture(const PictureSource& pic) {
    return png_of(draw_picture_surface(pic).get());
}

int draw_picture_file(const std::filesystem::path& source, const std::filesystem::path& png) {
    std::ifstream in(source);
    // With exceptions switched off, a syntax error gives a discarded value instead of throwing.
    const json doc = json::parse(in, nullptr, false);
    if (!in.is_open() || doc.is_discarded()) {
        std::cerr << source.string() << ": cannot be read as JSON\n";
        return 1;
    }
    std::string error;
    auto picture = parse_picture(doc, &error);
    if (!picture) {
        std::cerr << source.string() << ": " << error << "\n";
        return 1;
    }
    const auto bytes = draw_picture(*picture);
    // The output is opened only after parsing and drawing, so a faulty source leaves an earlier
    // PNG untouched.
    std::ofstream out(png, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (!out) {
        std::cerr << png.string() << ": cannot be written\n";
        return 1;
    }
    return 0;
}

}  // namespace Tool
