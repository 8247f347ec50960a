// Texts drawn by a real renderer from glyph pages that keep no CPU copy: a page that gains glyphs
// after its CPU copy is gone shows the old and the new texts, and a new renderer (which uploads
// the page whole, drawn again from the glyphs' coverage) shows the same picture.
#include <gtest/gtest.h>

#include "../render/render_fixture.h"
#include "engine/text/font_library.h"

namespace pelumo {
namespace {

using testing::RenderFixture;

struct GlyphPageDrawing : RenderFixture {
    // The page the glyph of `c` is on (at 64 px, the size the texts use).
    Texture* page_of(char32_t c) {
        Font* font = FontLibrary::shared().get("", 64);
        return font ? FontLibrary::shared().glyphs().get(*font, c, false).page : nullptr;
    }
    int lit(Rect design) const {
        return count(design, [](Color c) { return c.r > 0.5f && c.g > 0.5f && c.b > 0.5f; });
    }
};

TEST_F(GlyphPageDrawing, OldAndNewTextsShowWhenThePageGainsGlyphsAfterItsCpuCopyIsGone) {
    image("Back", nullptr, {0, 0}, {1920, 1080}, kBlack);
    text("Old", nullptr, {-400, 200}, {600, 100}, "床前明月光", 64, Color::white());
    loop.run_frame();
    loop.run_frame();
    Texture* page = page_of(U'床');
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->memory_bytes(), 0u) << "the renderer's copy is the only one";

    // Glyphs the page did not hold yet, drawn by the frames as the app draws them (in parts).
    text("New", nullptr, {400, -200}, {600, 100}, "疑是地上霜", 64, Color::white());
    loop.run_frame();
    loop.run_frame();
    ASSERT_EQ(page_of(U'霜'), page) << "the new glyphs went onto the same page";
    EXPECT_EQ(page->memory_bytes(), 0u);
    auto in_parts = kept();
    ASSERT_NE(in_parts, nullptr);
    picture = in_parts;
    const Rect old_text{-700, 150, 600, 100}, new_text{100, -250, 600, 100};
    const int old_lit = lit(old_text), new_lit = lit(new_text);
    EXPECT_GT(old_lit, 2000);
    EXPECT_GT(new_lit, 2000);

    // A new renderer uploads the page whole, drawn again from the glyphs' coverage.
    display.reset();
    display = Display::open(WindowOptions{.headless = true}, loop, &input);
    ASSERT_NE(display, nullptr);
    draw();
    EXPECT_EQ(differing(*in_parts, *picture, 2), 0);
    EXPECT_EQ(lit(old_text), old_lit);
    EXPECT_EQ(lit(new_text), new_lit);
    EXPECT_EQ(page->memory_bytes(), 0u);
}

}  // namespace
}  // namespace pelumo
