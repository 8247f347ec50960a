// PNG and JPEG pictures to pixels and back: what goes into a PNG comes out the same, alpha
// included; a JPEG decodes to its colours; bytes that are no picture, or a picture cut short,
// fail with a reason instead of crashing; screenshots are written as PNG files.
#include <gtest/gtest.h>

// clang-format off: jpeglib.h needs the declarations of <cstdio> before it.
#include <jpeglib.h>
#include <cstdio>
// clang-format on

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/gfx/image_codec.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

// RGBA rows from the top, tightly packed. Needs w and h of at least 2, since the ramps divide by w
// - 1 and h - 1. Red rises across and green rises down, so swapped axes or channels change the
// bytes.
std::vector<std::uint8_t> gradient(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = static_cast<std::uint8_t>(128);
            // A checkerboard of alpha 64 and 255: losing alpha, or scaling the colours by it,
            // would show up when the bytes are compared.
            p[3] = static_cast<std::uint8_t>((x + y) % 2 ? 255 : 64);
        }
    return px;
}

// A `w` x `h` JPEG of one colour, made with libjpeg.
std::vector<std::byte> solid_jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // failures through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, libjpeg allocates the memory itself and grows it as needed.
    // `out` and `size` are final only after jpeg_finish_compress, so they are read below that
    // call.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after,
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row is handed in
    // h times.
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::byte> bytes(reinterpret_cast<std::byte*>(out),
                                 reinterpret_cast<std::byte*>(out) + size);
    // libjpeg allocated the buffer with malloc and leaves it to the caller, so it is freed here
    // once the bytes are copied.
    std::free(out);
    return bytes;
}

// PNG is lossless, so the pixels must match exactly. The unequal sides also reveal a swapped width
// and height.
TEST(ImageCodec, APngComesBackAsItsPixelsWithTheirAlpha) {
    const auto px = gradient(37, 11);
    std::string why;
    const auto png = encode_png(37, 11, px, why);
    ASSERT_FALSE(png.empty()) << why;
    DecodedImage image;
    ASSERT_TRUE(decode_image(png, image, why)) << why;
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 11);
    EXPECT_EQ(image.rgba, px);
}

TEST(ImageCodec, AJpegDecodesToItsColourFullyOpaque) {
    const auto jpeg = solid_jpeg(24, 16, 200, 40, 90);
    DecodedImage image;
    std::string why;
    ASSERT_TRUE(decode_image(jpeg, image, why)) << why;
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 16);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        // JPEG is lossy: colour conversion and quantisation may shift a channel slightly, hence
        // the margin of 3. It stores no alpha, so the decoder fills in exactly 255.
        EXPECT_NEAR(image.rgba[i], 200, 3) << i;
        EXPECT_NEAR(image.rgba[i + 1], 40, 3) << i;
        EXPECT_NEAR(image.rgba[i + 2], 90, 3) << i;
        ASSERT_EQ(image.rgba[i + 3], 255) << i;
    }
}

TEST(ImageCodec, BytesThatAreNoWholePictureFailWithAReason) {
    std::string why;
    const auto png = encode_png(37, 11, gradient(37, 11), why);
    const auto jpeg = solid_jpeg(64, 64, 10, 20, 30);
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        const char* reason;
    };
    // The cuts stop at different depths: 8 bytes are just the PNG signature, half a PNG has its
    // header but not its end, and 40 bytes of JPEG end before any picture data.
    const Case cases[] = {
        {"empty", {}, "neither a PNG nor a JPEG"},
        {"text",
         {std::byte{'h'}, std::byte{'i'}, std::byte{'!'}, std::byte{'\n'}},
         "neither a PNG nor a JPEG"},
        {"a PNG's signature alone", std::vector<std::byte>(png.begin(), png.begin() + 8), "PNG"},
        {"a PNG cut short", std::vector<std::byte>(png.begin(), png.begin() + png.size() / 2),
         "PNG"},
        {"a JPEG cut short", std::vector<std::byte>(jpeg.begin(), jpeg.begin() + 40), "JPEG"},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        // Cleared so that the reason left by the previous case cannot satisfy the search below.
        why.clear();
        EXPECT_FALSE(decode_image(c.bytes, image, why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
}

TEST(ImageCodec, WritesAPngFileAndRefusesPixelsOfAnotherSize) {
    testing::TempDir dir;
    const auto px = gradient(5, 4);
    std::string why;
    ASSERT_TRUE(write_png(dir.file("shot.png"), 5, 4, px, why)) << why;
    std::ifstream in(dir.file("shot.png"), std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    DecodedImage image;
    ASSERT_TRUE(decode_image(std::as_bytes(std::span(file.data(), file.size())), image, why));
    EXPECT_EQ(image.rgba, px);

    // 5 x 4 pixels are 80 bytes, but 6 x 4 would need 96, so the call is refused and the reason
    // names the size asked for.
    EXPECT_FALSE(write_png(dir.file("bad.png"), 6, 4, px, why));
    EXPECT_NE(why.find("6 x 4"), std::string::npos) << why;
    EXPECT_FALSE(write_png(dir.file("no/such/folder/shot.png"), 5, 4, px, why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
}

}  // namespace
}  // namespace pelumo
