// A PNG decoded with cairo, read pixel by pixel: what the content tool's tests look at in the
// pictures it draws and packs.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Tool {

// Channels run from 0 to 255. Cairo stores colours multiplied by alpha, so half-transparent pure
// red reads as r = 128, a = 128.
struct Pixel {
    int r, g, b, a;
};

// A decoded PNG, read pixel by pixel.
class Decoded {
public:
    explicit Decoded(const std::vector<std::uint8_t>& png) : bytes_(png) {
        // read() takes from bytes_ and offset_, both set before this body runs. On failure cairo
        // returns an error surface, not null, and ok() tells.
        surface_.reset(cairo_image_surface_create_from_png_stream(read, this));
    }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    // Coordinates are not checked: they must lie inside the picture.
    Pixel at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   y * cairo_image_surface_get_stride(surface_.get());
        // A pixel is one native 32-bit number: 0xFF102030 gives r = 16, g = 32, b = 48, a = 255.
        // Without an alpha format the top byte is undefined, so 255 stands in.
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        const bool alpha = cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_ARGB32;
        return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), alpha ? int(v >> 24) : 255};
    }
    // Fractions from 0 to 1: in a picture 101 wide, 0.5 is column 50. Whole-number arguments
    // choose the other overload.
    Pixel at(double fx, double fy) const {
        return at(static_cast<int>(fx * (width() - 1)), static_cast<int>(fy * (height() - 1)));
    }
    // How many pixels differ from the picture drawn without the shape.
    int differing(const Decoded& other) const {
        int n = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const Pixel a = at(x, y), b = other.at(x, y);
                // Adds 1 when the four channel differences sum to more than 12: 3 + 3 + 3 + 3 does
                // not count, 13 does.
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
        // Cairo wants exactly `length` bytes, so a PNG cut short fails here.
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

}  // namespace Tool
