// Pictures in and out of straight (not premultiplied) RGBA8 pixels, rows top to bottom: PNG and
// JPEG read on libpng and libjpeg, PNG written on libpng. The content's sprites and atlases are
// PNG or JPEG; screenshots are written as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelumo {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// The picture in `bytes` (told apart by its signature); false with `why` when they are neither a
// PNG nor a JPEG, or do not decode whole.
bool decode_image(std::span<const std::byte> bytes, DecodedImage& out, std::string& why);

// `rgba` (width * height * 4 bytes) as the bytes of a PNG file; empty with `why` on failure.
std::vector<std::byte> encode_png(int width, int height, std::span<const std::uint8_t> rgba,
                                  std::string& why);

// Writes `rgba` as a PNG file at `path`; false with `why` on failure.
bool write_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba,
               std::string& why);

}  // namespace pelumo
