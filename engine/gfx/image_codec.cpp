/*
 * Converts between PNG or JPEG bytes and tightly packed RGBA8 rows. Decoding picks the library by
 * the leading bytes, reads the header, sizes the output and only then reads pixels; a failure
 * clears the result and leaves a reason in `why`. Encoding measures the PNG first and then writes
 * it into a buffer of that size, which write_png() stores in a file.
 */
#include "engine/gfx/image_codec.h"

// clang-format off: jpeglib.h needs the declarations of <cstdio> before it.
#include <jpeglib.h>
#include <cstdio>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <new>

namespace pelumo {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The length is compared first, so input shorter than the signature is rejected without reading
// past its end.
bool starts_with(std::span<const std::byte> bytes, const unsigned char* prefix, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

// Room for width x height RGBA pixels; false with `why` when the size is beyond reason for memory.
bool make_room(DecodedImage& out, std::size_t width, std::size_t height, std::string& why) {
    // The dimensions come from the picture's header, so a small file can ask for a huge buffer; a
    // failed allocation becomes an ordinary decode error here.
    try {
        out.rgba.assign(width * height * 4, 0);
    } catch (const std::bad_alloc&) {
        why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels does not fit in memory";
        return false;
    }
    // Set only once the buffer exists, so a failed allocation leaves the 0 x 0 size that
    // decode_image() started with.
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

bool decode_png(std::span<const std::byte> bytes, DecodedImage& out, std::string& why) {
    // libpng's simplified API requires a zeroed structure with the version filled in before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header; the pixels are decoded by png_image_finish_read below.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = std::string("not a readable PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // Chosen between the two reads: it makes libpng convert palette, grey or 16-bit pictures to
    // four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    // The width limit, 536870911, keeps a row's width * 4 bytes within a signed 32-bit integer;
    // the height limit lets it fit the int in DecodedImage.
    if (image.width > 0x7fffffffu / 4 || image.height > 0x7fffffffu) {
        why = "the PNG is too large";
        png_image_free(&image);
        return false;
    }
    if (!make_room(out, image.width, image.height, why)) {
        png_image_free(&image);
        return false;
    }
    // A row stride of 0 means tightly packed rows, matching the width * height * 4 buffer. No
    // background is needed because alpha is kept.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        why = std::string("the PNG does not decode: ") + image.message;
        png_image_free(&image);
        // Rows may have been written before the failure; the caller must not see a partial
        // picture.
        out = {};
        return false;
    }
    return true;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// decoder with the message kept.
struct JpegErrors {
    // Must stay the first member: jpeg_failed() casts the jpeg_error_mgr pointer in info->err back
    // to JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The message is formatted into the decoder's own JpegErrors, which is still alive after the jump,
// unlike this function's frame.
[[noreturn]] void jpeg_failed(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces libjpeg's default handler, which prints warnings to standard error.
void jpeg_quiet(j_common_ptr, int) {}

// No object with a destructor lives in this frame between setjmp and a longjmp back to it.
bool decode_jpeg(std::span<const std::byte> bytes, DecodedImage& out, std::string& why) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    // Overrides must follow jpeg_std_error(), which fills the whole table with defaults.
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_quiet;
    // setjmp returns 0 when called directly and 1 when jpeg_failed() jumps back. It has to come
    // before the first libjpeg call that can fail, or the jump would have no valid target.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        why = std::string("the JPEG does not decode: ") + errors.message;
        out = {};
        return false;
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from `bytes` without copying, so they must stay valid until decoding
    // ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Has to sit between these two calls: jpeg_read_header() sets a default colour space and
    // jpeg_start_decompress() fixes the choice. This libjpeg-turbo format writes alpha as 255.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (!make_room(out, info.output_width, info.output_height, why)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    while (info.output_scanline < info.output_height) {
        // output_scanline counts the rows already delivered and is advanced by
        // jpeg_read_scanlines(). With a width of 100 the stride is 400, so row 3 starts at byte
        // 1200.
        JSAMPROW row = out.rgba.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool decode_image(std::span<const std::byte> bytes, DecodedImage& out, std::string& why) {
    out = {};
    // The start-of-image marker FF D8 and the first byte of the marker that follows it.
    static constexpr unsigned char kJpegSignature[3] = {0xff, 0xd8, 0xff};
    if (starts_with(bytes, kPngSignature, sizeof kPngSignature))
        return decode_png(bytes, out, why);
    if (starts_with(bytes, kJpegSignature, sizeof kJpegSignature))
        return decode_jpeg(bytes, out, why);
    why = "neither a PNG nor a JPEG picture";
    return false;
}

std::vector<std::byte> encode_png(int width, int height, std::span<const std::uint8_t> rgba,
                                  std::string& why) {
    // The sign checks come first, so the casts to unsigned never see a negative value. A 2 x 2
    // picture must bring exactly 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        why = "the pixels do not make a " + std::to_string(width) + " x " + std::to_string(height) +
              " picture";
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only computes the size needed and stores it in `size`; the second
    // call does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        why = std::string("the PNG cannot be made: ") + image.message;
        return {};
    }
    std::vector<std::byte> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        why = std::string("the PNG cannot be made: ") + image.message;
        return {};
    }
    // The second call sets `size` to the bytes actually written, so any surplus is cut off.
    out.resize(size);
    return out;
}

bool write_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba,
               std::string& why) {
    const auto bytes = encode_png(width, height, rgba, why);
    // encode_png() has already set `why` when it returns nothing, and the target file has not been
    // touched yet.
    if (bytes.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // then, such as on a full disk. A failed open ends up there too.
    file.close();
    if (!file) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace pelumo
