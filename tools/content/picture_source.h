// Pictures drawn at build time: a ".pic.json" source describes a picture as a size, a sky and a
// list of shapes drawn in order (later ones on top), and becomes a PNG sprite of the same
// address. The same source gives the same bytes. Format and shapes: docs/content.md.
//
//   {"size": [800, 500], "sky": "night",
//    "items": [{"shape": "moon", "at": [0.75, 0.22], "size": 0.18, "kind": "crescent"},
//              {"shape": "bed", "at": [0.4, 0.92], "size": 0.5}]}
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/content/picture_figures.h"

namespace Tool {

struct PictureSource {
    int width = 0, height = 0;
    std::vector<Colour> sky;  // empty: a transparent picture
    double corner = 0;        // rounded corners' radius, a fraction of the height (0: square)
    std::vector<PictureItem> items;
};

using PictureSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The picture a ".pic.json" document describes, or nullopt with `error` naming the item and key.
std::optional<PictureSource> parse_picture(const nlohmann::json& doc, std::string* error);

// The picture drawn: an image surface of its size (RGB24 when it is opaque, else ARGB32).
PictureSurface draw_picture_surface(const PictureSource& picture);

// The picture's PNG bytes.
std::vector<std::uint8_t> draw_picture(const PictureSource& picture);

// A surface's PNG bytes.
std::vector<std::uint8_t> png_of(cairo_surface_t* surface);

// Draws the source file into a PNG file; problems go to standard error. The exit status.
int draw_picture_file(const std::filesystem::path& source, const std::filesystem::path& png);

// The named skies ("night", "dusk", "dawn", "day", "spring", "paper"), top to bottom.
const std::vector<std::pair<std::string, std::vector<std::string>>>& picture_skies();

}  // namespace Tool
