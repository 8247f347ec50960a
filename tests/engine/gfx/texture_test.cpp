// Textures: decoding, pictures that make their pixels again (decoded ones from their bytes read
// again, restorable ones such as glyph pages) and what a renderer's copy gets of blocks written.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/image_codec.h"
#include "engine/gfx/texture.h"
#include "texture_copy.h"

namespace pelumo {
namespace {

using testing::TextureCopy;

// A `width` x 1 PNG: red, blue, then green pixels.
std::vector<std::byte> tiny_png(int width = 2) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 4);
    const std::uint8_t data[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(std::begin(data), std::end(data), px.begin());
    for (int x = 2; x < width; ++x) {
        const std::uint8_t green[4] = {0, 255, 0, 255};
        std::copy(std::begin(green), std::end(green), px.begin() + x * 4);
    }
    std::string why;
    auto out = encode_png(width, 1, px, why);
    EXPECT_FALSE(out.empty()) << why;
    return out;
}

TEST(Texture, DecodesPixelsAndNamesBadBytes) {
    auto t = Texture::decode(tiny_png(), "tiny");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->pixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(t->pixel(1, 0), (Color{0, 0, 1, 1}));
    EXPECT_EQ(t->pixel(5, 5), Color::clear());

    Log::set_stderr(false);
    auto capture = LogCapture::attach();
    const std::byte junk[4] = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    EXPECT_FALSE(Texture::decode(junk, "broken.png"));
    EXPECT_TRUE(capture->contains("broken.png"));
    Log::set_stderr(true);
}

TEST(Texture, ADecodedPictureReadsItsBytesAgainInsteadOfKeepingThem) {
    const auto bytes = tiny_png();
    int reads = 0;
    auto t = Texture::decode(bytes, "tiny", [&](std::string&) {
        ++reads;
        return std::optional<std::vector<std::byte>>(bytes);
    });
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kept_encoded_bytes(), 0u);
    EXPECT_TRUE(t->restorable());
    t->release_pixels();
    EXPECT_EQ(t->memory_bytes(), 0u);
    EXPECT_EQ(reads, 0);
    // Asked for again, it reads and decodes the same pixels, once.
    EXPECT_EQ(t->pixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(t->pixel(1, 0), (Color{0, 0, 1, 1}));
    EXPECT_EQ(reads, 1);
    // Without a way to read them again, a decoded picture keeps its bytes.
    auto kept = Texture::decode(bytes, "kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->kept_encoded_bytes(), bytes.size());
    kept->release_pixels();
    EXPECT_EQ(kept->pixel(1, 0), (Color{0, 0, 1, 1}));
    // Written into, it cannot decode again and keeps its pixels.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    t->write_block(0, 0, 1, 1, white, 4);
    EXPECT_FALSE(t->restorable());
    t->clear_written();
    t->release_pixels();
    EXPECT_EQ(t->pixel(0, 0), Color::white());
    EXPECT_EQ(t->pixel(1, 0), (Color{0, 0, 1, 1}));
}

TEST(Texture, APictureWhoseBytesAreGoneOrChangedSaysWhyAndShowsNothing) {
    Log::set_stderr(false);
    struct Case {
        const char* what;
        std::optional<std::vector<std::byte>> again;
        const char* logged;
    } cases[] = {
        {"gone", std::nullopt, "picture cannot be made again: tiny (the file is gone)"},
        {"another size", tiny_png(3), "3 x 1 pixels now instead of 2 x 1"},
        {"not a picture", std::vector<std::byte>(16, std::byte{7}),
         "picture cannot be made again: tiny"},
    };
    for (const Case& c : cases) {
        auto capture = LogCapture::attach();
        auto t = Texture::decode(tiny_png(), "tiny", [&](std::string& why) {
            if (!c.again)
                why = "the file is gone";
            return c.again;
        });
        ASSERT_TRUE(t) << c.what;
        t->release_pixels();
        EXPECT_EQ(t->pixel(0, 0), (Color{0, 0, 0, 0})) << c.what;
        EXPECT_EQ(t->pixels().size(), 8u) << c.what;
        EXPECT_TRUE(capture->contains(c.logged)) << c.what;
    }
    Log::set_stderr(true);
}

TEST(Texture, ARestorablePictureHandsOverOnlyItsNewBlocksAndHoldsNoPixelsOnceCopied) {
    // What the picture shows; restore() draws it, as a glyph page draws its glyphs.
    constexpr int kSize = 16;
    std::vector<std::uint8_t> shown(kSize * kSize * 4, 0);
    int restores = 0;
    auto t = Texture::create_restorable(
        kSize, kSize,
        [&](std::vector<std::uint8_t>& rgba, std::string&) {
            ++restores;
            rgba = shown;
            return true;
        },
        "page");
    EXPECT_EQ(t->memory_bytes(), 0u);
    // Writes a w x h block of `value` into what is shown and into the texture.
    auto write = [&](int x, int y, int w, int h, std::uint8_t value) {
        std::vector<std::uint8_t> block(static_cast<std::size_t>(w * h * 4), value);
        for (int row = 0; row < h; ++row)
            std::fill_n(&shown[((y + row) * kSize + x) * 4], w * 4, value);
        t->write_block(x, y, w, h, block.data(), w * 4, /*unused_area=*/true);
    };

    TextureCopy copy;
    copy.sync(*t);
    EXPECT_TRUE(copy.whole);
    EXPECT_EQ(copy.rgba, shown);
    EXPECT_EQ(t->memory_bytes(), 0u) << "the copy is enough";

    const auto shown_before = t->shown_version();
    write(1, 1, 2, 2, 200);
    write(12, 12, 3, 2, 90);
    EXPECT_EQ(t->memory_bytes(), (4u + 6u) * 4u) << "the blocks only, not the page";
    EXPECT_EQ(t->shown_version(), shown_before);
    copy.sync(*t);
    EXPECT_FALSE(copy.whole);
    EXPECT_EQ(copy.parts, 2);
    EXPECT_EQ(copy.bytes, (4u + 6u) * 4u) << "not the rectangle around both";
    EXPECT_EQ(copy.rgba, shown);
    EXPECT_EQ(t->memory_bytes(), 0u);
    EXPECT_EQ(restores, 1);

    // A new copy (a new renderer) gets the whole picture, made again with every block in it.
    TextureCopy fresh;
    fresh.sync(*t);
    EXPECT_TRUE(fresh.whole);
    EXPECT_EQ(fresh.rgba, shown);
    EXPECT_EQ(restores, 2);

    // While the pixels are held (someone asked for one), blocks go into them and the copy takes
    // the rectangle around the blocks from there.
    EXPECT_FLOAT_EQ(t->pixel(1, 1).a, 200 / 255.0f);
    write(5, 5, 1, 1, 30);
    write(7, 6, 1, 1, 40);
    copy.sync(*t);
    EXPECT_EQ(copy.parts, 1);
    EXPECT_EQ(copy.bytes, 3u * 2u * 4u);
    EXPECT_EQ(copy.rgba, shown);
    EXPECT_EQ(t->memory_bytes(), 0u);

    // Invalidated, the whole picture changed: every copy takes it whole.
    std::fill(shown.begin(), shown.end(), 77);
    t->invalidate();
    EXPECT_NE(t->shown_version(), shown_before);
    copy.sync(*t);
    EXPECT_TRUE(copy.whole);
    EXPECT_EQ(copy.rgba, shown);
}

// Opaque only while every pixel has alpha 255, whatever way the pixels came: the renderer draws
// an opaque texture without blending, so a wrong "opaque" covers what should show through.
TEST(Texture, IsOpaqueExactlyWhenEveryPixelHasFullAlpha) {
    auto pixels = [](int count, std::uint8_t alpha, int odd_one = -1, std::uint8_t odd_alpha = 0) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(count) * 4, 200);
        for (int i = 0; i < count; ++i) px[static_cast<std::size_t>(i) * 4 + 3] = alpha;
        if (odd_one >= 0)
            px[static_cast<std::size_t>(odd_one) * 4 + 3] = odd_alpha;
        return px;
    };
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::uint8_t> rgba;
        bool opaque;
    } cases[] = {
        {"all full alpha", 3, 3, pixels(9, 255), true},
        {"one pixel of 254 in the middle", 3, 3, pixels(9, 255, 4, 254), false},
        {"the first pixel clear", 4, 2, pixels(8, 255, 0, 0), false},
        {"the last of an odd count clear", 3, 3, pixels(9, 255, 8, 0), false},
        {"the last of an even count clear", 4, 2, pixels(8, 255, 7, 0), false},
        {"translucent everywhere", 2, 2, pixels(4, 128), false},
        {"colour 255 but alpha 0", 2, 2, pixels(4, 0), false},
        {"one opaque pixel", 1, 1, pixels(1, 255), true},
        {"empty", 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texture::create(c.width, c.height, c.rgba)->opaque(), c.opaque) << c.what;
        auto replaced = Texture::solid(2, 2, Color::white());
        replaced->set_pixels(c.width, c.height, c.rgba);
        EXPECT_EQ(replaced->opaque(), c.opaque) << c.what << ", set again";
    }
    EXPECT_TRUE(Texture::solid(5, 5, Color{0.2f, 0.3f, 0.4f, 1})->opaque());
    EXPECT_FALSE(Texture::solid(5, 5, Color{0.2f, 0.3f, 0.4f, 0.99f})->opaque());
    EXPECT_TRUE(Texture::decode(tiny_png(), "tiny")->opaque());

    // Written blocks: an opaque block keeps it opaque, one pixel below full alpha ends it (also
    // in a later row of the block, and only inside the texture); new pixels decide again.
    auto t = Texture::solid(8, 8, Color::white());
    const auto opaque_block = pixels(6, 255);
    t->write_block(2, 2, 3, 2, opaque_block.data(), 3 * 4);
    EXPECT_TRUE(t->opaque());
    const auto clipped_off = pixels(4, 255, 1, 0);  // its clear pixel lies outside the texture
    t->write_block(7, 0, 2, 2, clipped_off.data(), 2 * 4);
    EXPECT_TRUE(t->opaque()) << "the clear pixel fell outside";
    const auto second_row = pixels(6, 255, 4, 10);
    t->write_block(0, 5, 3, 2, second_row.data(), 3 * 4);
    EXPECT_FALSE(t->opaque());
    t->set_pixels(8, 8, pixels(64, 255));
    EXPECT_TRUE(t->opaque());
}

TEST(SpriteAtlas, FindsSpritesByName) {
    auto tex = Texture::solid(8, 8, Color::white(), "sheet");
    auto a = std::make_shared<Sprite>(Sprite{"a", tex, {0, 0, 4, 4}});
    auto b = std::make_shared<Sprite>(Sprite{"b", tex, {4, 0, 4, 4}});
    SpriteAtlas atlas("icons", {a, b});
    EXPECT_EQ(atlas.get_sprite("b"), b);
    EXPECT_EQ(atlas.get_sprite("c"), nullptr);
    EXPECT_EQ(atlas.sprite_count(), 2u);
}

}  // namespace
}  // namespace pelumo
