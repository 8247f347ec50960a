/*
 * Checks and draws every sprite's picture first, places the frames in rows, paints them onto one
 * surface, and only then rewrites the atlas's document, meta and bytes. A problem found on the way
 * leaves the atlas as it was. Listing and packing resolve names through the same helper, so both
 * accept the same pictures. Packing reads "sprites" without checking it, so call it only for a
 * document that atlas_draws_pictures accepts.
 */
#include "tools/content/atlas_pictures.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "tools/content/picture_source.h"

namespace fs = std::filesystem;

namespace Tool {
namespace {

using json = nlohmann::json;

// Two pixels leave one for each neighbour's repeated edge, so extrude_edges never writes into
// another frame.
constexpr int kGap = 2;
constexpr std::string_view kPictureSuffix = ".pic.json";

// The picture's path relative to the source root, when `name` is a ".pic.json" file in the
// atlas's folder or below it.
std::optional<std::string> picture_file(const SourceAsset& atlas, const json& name) {
    if (!name.is_string())
        return std::nullopt;
    const std::string text = name.get<std::string>();
    const fs::path rel(text);
    // The size test refuses a bare ".pic.json" and keeps the subtraction below from wrapping on
    // shorter text.
    if (text.size() <= kPictureSuffix.size() ||
        text.compare(text.size() - kPictureSuffix.size(), kPictureSuffix.size(), kPictureSuffix) !=
            0 ||
        rel.is_absolute() || text.find('\\') != std::string::npos)
        return std::nullopt;
    // Whole path parts are compared, so "a..b.pic.json" passes while "../b.pic.json" is refused.
    for (const auto& part : rel) {
        if (part == ".." || part == ".")
            return std::nullopt;
    }
    // For an atlas at "ui/Icons.json", "Icons/a.pic.json" becomes "ui/Icons/a.pic.json".
    return (fs::path(atlas.file).parent_path() / rel).generic_string();
}

// One drawn sprite. Its w and h come from the picture, while x and y stay 0 until the row layout
// places it.
struct Frame {
    std::string name;
    PictureSurface surface{nullptr, cairo_surface_destroy};
    int x = 0, y = 0, w = 0, h = 0;
};

// Repeats each frame's outermost pixels one pixel out into the gap around it.
void extrude_edges(cairo_surface_t* atlas, const std::vector<Frame>& frames) {
    // Cairo must finish pending drawing before the pixels are read and written directly.
    cairo_surface_flush(atlas);
    unsigned char* data = cairo_image_surface_get_data(atlas);
    const int stride = cairo_image_surface_get_stride(atlas);
    const int width = cairo_image_surface_get_width(atlas);
    const int height = cairo_image_surface_get_height(atlas);
    // An ARGB32 pixel is 4 bytes, so colour and alpha are copied together.
    auto copy = [&](int fx, int fy, int tx, int ty) {
        std::memcpy(data + ty * stride + tx * 4, data + fy * stride + fx * 4, 4);
    };
    for (const auto& f : frames) {
        const int x1 = f.x + f.w, y1 = f.y + f.h;
        for (int y = f.y; y < y1; ++y) {
            if (f.x > 0)
                copy(f.x, y, f.x - 1, y);
            if (x1 < width)
                copy(x1 - 1, y, x1, y);
        }
        // Runs after the side columns and reaches one pixel beyond them, so the gap's corners are
        // filled too. A frame at x 102, 50 wide, copies columns 101 to 152. The clamps stop it at
        // the atlas's borders.
        for (int x = std::max(f.x - 1, 0); x < std::min(x1 + 1, width); ++x) {
            if (f.y > 0)
                copy(x, f.y, x, f.y - 1);
            if (y1 < height)
                copy(x, y1 - 1, x, y1);
        }
    }
    // Tells cairo that the pixels changed behind its back, before the surface is used again.
    cairo_surface_mark_dirty(atlas);
}

}  // namespace

bool atlas_draws_pictures(const json& atlas) {
    if (!atlas.is_object() || !atlas.contains("sprites") || !atlas["sprites"].is_array())
        return false;
    // One picture is enough: a mixed atlas also counts as drawn, and packing then reports the
    // sprites that lack one.
    return std::any_of(atlas["sprites"].begin(), atlas["sprites"].end(),
                       [](const json& s) { return s.is_object() && s.contains("picture"); });
}

std::vector<std::string> atlas_picture_files(const SourceAsset& atlas) {
    std::vector<std::string> out;
    if (!atlas_draws_pictures(atlas.document))
        return out;
    for (const auto& s : atlas.document["sprites"]) {
        if (!s.is_object() || !s.contains("picture"))
            continue;
        if (auto file = picture_file(atlas, s["picture"]))
            out.push_back(*file);
    }
    return out;
}

void pack_atlas_pictures(SourceAsset& atlas, const fs::path& root, Problems& problems) {
    const json& doc = atlas.document;
    if (doc.contains("image"))
        return problems.add(atlas.file,
                            "an atlas whose sprites are drawn from pictures has no \"image\"");
    // The list may already hold problems from elsewhere; only those added from here on stop this
    // atlas.
    const std::size_t before = problems.list().size();
    std::vector<Frame> frames;
    std::set<std::string> names;
    for (const auto& s : doc["sprites"]) {
        // An entry that is not an object gets an empty name and is reported like a nameless one.
        const std::string name = s.is_object() ? s.value("name", "") : "";
        if (name.empty()) {
            problems.add(atlas.file, "each sprite needs a \"name\" and a \"picture\"");
            continue;
        }
        const std::string sprite = "sprite \"" + name + "\"";
        // A repeated name does not skip the sprite, so faults in its picture are reported in the
        // same run.
        if (!names.insert(name).second)
            problems.add(atlas.file, sprite + " twice");
        if (!s.contains("picture")) {
            problems.add(atlas.file, sprite + " needs a \"picture\", as the others have");
            continue;
        }
        if (s.contains("rect")) {
            problems.add(atlas.file, sprite +
                                         " gives a \"rect\": a drawn sprite's place is "
                                         "where the build packs it");
            continue;
        }
        const auto file = picture_file(atlas, s["picture"]);
        if (!file) {
            problems.add(atlas.file, sprite +
                                         ": \"picture\" must name a \".pic.json\" file in "
                                         "the atlas's folder or below it");
            continue;
        }
        if (!fs::is_regular_file(root / *file)) {
            problems.add(atlas.file, sprite + ": picture \"" + s["picture"].get<std::string>() +
                                         "\" is not there (" + *file + ")");
            continue;
        }
        auto source = read_json_file(root / *file, *file, problems);
        if (!source)
            continue;
        std::string error;
        auto picture = parse_picture(*source, &error);
        if (!picture) {
            problems.add(*file, error);
            continue;
        }
        Frame f;
        f.name = name;
        f.surface = draw_picture_surface(*picture);
        f.w = picture->width, f.h = picture->height;
        frames.push_back(std::move(f));
    }
    // Past this point there must be one frame per sprite, in the same order, because the rects are
    // matched by index below. Any path above that skips a sprite therefore has to add a problem.
    if (problems.list().size() != before || frames.empty())
        return;

    // Rows left to right in the listed order; a frame that does not fit starts the next row.
    int x = 0, y = 0, row = 0, width = 0;
    for (auto& f : frames) {
        // Widths 1000, 1000 and 100 land at 0, 1002 and, since 2004 + 100 exceeds 2048, at 0 in
        // the next row. The x > 0 test lets a frame wider than the limit have its own row instead
        // of leaving an empty one before it.
        if (x > 0 && x + f.w > kAtlasRowWidth) {
            x = 0, y += row + kGap, row = 0;
        }
        f.x = x, f.y = y;
        x += f.w + kGap;
        row = std::max(row, f.h);
        // Measured to the frame's edge, so no gap trails at the right; the height below likewise
        // ends with the last row.
        width = std::max(width, f.x + f.w);
    }
    const int height = y + row;
    PictureSurface packed(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                          cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(packed.get()),
                                                          cairo_destroy);
    // Copies pixels with their alpha instead of blending them.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    for (const auto& f : frames) {
        cairo_set_source_surface(cr.get(), f.surface.get(), f.x, f.y);
        // Limits the copy to this frame. With the SOURCE operator, a plain paint would also clear
        // everything outside the picture, wiping the frames already placed.
        cairo_rectangle(cr.get(), f.x, f.y, f.w, f.h);
        cairo_fill(cr.get());
    }
    cr.reset();
    extrude_edges(packed.get(), frames);

    json sprites = json::array();
    std::size_t i = 0;
    // `doc` refers to atlas.document, so the new list is built apart and assigned after the loop.
    // Settings other than "picture" are carried over.
    for (const auto& s : doc["sprites"]) {
        json entry = s;
        entry.erase("picture");
        const Frame& f = frames[i++];
        entry["rect"] = {f.x, f.y, f.w, f.h};
        sprites.push_back(std::move(entry));
    }
    // The copy into meta has to come before the move on the next line empties `sprites`.
    atlas.meta["sprites"] = sprites;
    atlas.document["sprites"] = std::move(sprites);
    atlas.bytes = png_of(packed.get());
}

}  // namespace Tool
