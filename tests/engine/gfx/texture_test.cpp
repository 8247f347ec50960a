#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/texture.h"

namespace pelumo {
namespace {

// Writes a 2x1 BMP through SDL (SDL_image decodes BMP as well as PNG) and reads it back.
std::vector<std::byte> tiny_bmp() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ABGR8888);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    const std::uint8_t data[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(std::begin(data), std::end(data), px);
    std::vector<std::byte> out(4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    SDL_SaveBMP_RW(s, rw, 0);
    out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

TEST(Texture, DecodesPixelsAndNamesBadBytes) {
    auto t = Texture::decode(tiny_bmp(), "tiny");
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
