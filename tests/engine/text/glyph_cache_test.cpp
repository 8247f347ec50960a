// The glyph cache: real glyph pictures, placeholders for missing characters, its byte bound and
// the rule that pages in use this frame are never emptied, and pages that keep no CPU copy.
#include "engine/text/glyph_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "../gfx/texture_copy.h"
#include "engine/core/log.h"
#include "engine/text/font_library.h"

namespace pelumo {
namespace {

constexpr int kPage = 128;
constexpr std::size_t kPageBytes = kPage * kPage * 4;

int covered_pixels(const GlyphImage& g) {
    int n = 0;
    for (int y = 0; y < static_cast<int>(g.source.height); ++y)
        for (int x = 0; x < static_cast<int>(g.source.width); ++x)
            if (g.page->pixel(static_cast<int>(g.source.x) + x, static_cast<int>(g.source.y) + y)
                    .a > 0.5f)
                ++n;
    return n;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    Font& font() { return *FontLibrary::shared().get("", 32); }
};

TEST_F(GlyphCacheTest, GlyphsAndPlaceholdersHaveCoverage) {
    GlyphCache cache(4 * kPageBytes, kPage);
    const GlyphImage& moon = cache.get(font(), U'月', false);
    const GlyphImage box = cache.get(font(), 0xE000, true);
    cache.flush();
    ASSERT_NE(moon.page, nullptr);
    EXPECT_GT(covered_pixels(moon), 20);
    EXPECT_LE(moon.source.width, 32.0f);
    // The placeholder is a hollow box: its border is covered, its middle is not.
    ASSERT_NE(box.page, nullptr);
    EXPECT_GT(covered_pixels(box), 20);
    const int cx = static_cast<int>(box.source.x + box.source.width / 2);
    const int cy = static_cast<int>(box.source.y + box.source.height / 2);
    EXPECT_FLOAT_EQ(box.page->pixel(cx, cy).a, 0.0f);
    EXPECT_FLOAT_EQ(box.page->pixel(static_cast<int>(box.source.x), cy).a, 1.0f);
    // A space draws nothing.
    EXPECT_EQ(cache.get(font(), U' ', false).page, nullptr);
    // Asking again returns the same picture without new pages.
    const std::size_t pages = cache.page_count();
    EXPECT_EQ(cache.get(font(), U'月', false).source, moon.source);
    EXPECT_EQ(cache.page_count(), pages);
}

TEST_F(GlyphCacheTest, StaysWithinItsBoundAcrossFrames) {
    GlyphCache cache(2 * kPageBytes, kPage);
    const std::u32string text =
        U"床前明月光疑是地上霜举头望低思故乡春眠不觉晓处闻啼鸟夜来风雨声花落知多少";
    for (char32_t c : text) {
        cache.get(font(), c, false);
        cache.next_frame();
    }
    EXPECT_LE(cache.bytes(), cache.max_bytes());
    EXPECT_GT(cache.pages_reused(), 0u);
    // A glyph dropped with its page comes back when asked for again.
    const GlyphImage& again = cache.get(font(), text.front(), false);
    cache.flush();
    ASSERT_NE(again.page, nullptr);
    EXPECT_GT(covered_pixels(again), 20);
}

TEST_F(GlyphCacheTest, GrowsRatherThanDropGlyphsInUseThisFrame) {
    auto capture = LogCapture::attach();
    GlyphCache cache(kPageBytes, kPage);
    const std::u32string text = U"床前明月光疑是地上霜举头望低思故乡春眠不觉晓";
    std::vector<GlyphImage> held;
    for (char32_t c : text) held.push_back(cache.get(font(), c, false));
    cache.flush();
    EXPECT_GT(cache.page_count(), 1u);
    EXPECT_TRUE(capture->contains("glyph cache grows past its bound"));
    // Every glyph handed out this frame still shows on its page.
    for (const GlyphImage& g : held) EXPECT_GT(covered_pixels(g), 20);
}

TEST_F(GlyphCacheTest, NewGlyphsAreWrittenAsBlocksNotWholePages) {
    GlyphCache cache(4 * kPageBytes, kPage);
    const GlyphImage& first = cache.get(font(), U'床', false);
    cache.flush();
    ASSERT_NE(first.page, nullptr);
    Texture* page = first.page;
    page->clear_written();  // as a renderer does once it holds the page
    const auto base = page->version();
    const GlyphImage& second = cache.get(font(), U'前', false);
    cache.flush();
    ASSERT_EQ(second.page, page);
    EXPECT_NE(page->version(), base);
    EXPECT_EQ(page->blocks_since(), base);
    // Only the new glyph's rectangle is to upload, and it holds the glyph.
    const Texture::Block& b = page->written();
    EXPECT_EQ(b.x, static_cast<int>(second.source.x));
    EXPECT_EQ(b.y, static_cast<int>(second.source.y));
    EXPECT_EQ(b.w, static_cast<int>(second.source.width));
    EXPECT_EQ(b.h, static_cast<int>(second.source.height));
    EXPECT_GT(covered_pixels(second), 20);
    EXPECT_GT(covered_pixels(first), 20);
}

TEST_F(GlyphCacheTest, PagesKeepNoCpuCopyAndTheirRenderersShowEveryGlyphAcrossPageReuse) {
    // Two pages' worth of bound, glyphs of a long poem a few a frame: pages fill, are emptied
    // and filled again. Each page has a copy kept as a renderer keeps its GPU copy; a renderer
    // that came late (a new one) copies the whole page at the end.
    GlyphCache cache(2 * kPageBytes, kPage);
    const std::u32string text =
        U"床前明月光疑是地上霜举头望低思故乡春眠不觉晓处闻啼鸟夜来风雨声花落知多少白日依山尽黄河入"
        U"海流欲穷千里目更上一层楼";
    std::map<const Texture*, testing::TextureCopy> copies;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        std::vector<GlyphImage> frame;
        for (std::size_t k = i; k < std::min(text.size(), i + 3); ++k)
            frame.push_back(cache.get(font(), text[k], false));
        cache.flush();
        for (const GlyphImage& g : frame) {
            ASSERT_NE(g.page, nullptr);
            testing::TextureCopy& copy = copies[g.page];
            copy.sync(*g.page);
            EXPECT_EQ(g.page->memory_bytes(), 0u) << "no CPU copy of the page once uploaded";
            // The glyph shows in the copy.
            int covered = 0;
            for (int y = 0; y < static_cast<int>(g.source.height); ++y)
                for (int x = 0; x < static_cast<int>(g.source.width); ++x)
                    covered += copy.alpha(static_cast<int>(g.source.x) + x,
                                          static_cast<int>(g.source.y) + y) > 128;
            EXPECT_GT(covered, 20) << "glyph " << i;
        }
        cache.next_frame();
    }
    ASSERT_GT(cache.pages_reused(), 0u);
    // Every copy kept up by blocks is the page drawn whole again from its glyphs: nothing of an
    // emptied page's old glyphs is left, nothing new is missing.
    for (auto& [page, copy] : copies) {
        testing::TextureCopy late;
        late.sync(*page);
        EXPECT_TRUE(late.whole);
        EXPECT_EQ(copy.rgba, late.rgba);
        EXPECT_EQ(page->memory_bytes(), 0u);
    }
}

TEST(FontLibraryFiles, EachFileOpensOnceAndEverySizeKeepsItsOwnMetrics) {
    FontLibrary library;
    Font* small = library.get("", 24);
    Font* large = library.get("", 48);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(library.font_count(), 2u);
    EXPECT_EQ(library.file_count(), 1u);
    // Used in turns, each answers for its own size.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FLOAT_EQ(small->metrics(round ? U'月' : U'光').advance, 24.0f);
        EXPECT_FLOAT_EQ(large->metrics(round ? U'光' : U'月').advance, 48.0f);
    }
    EXPECT_NEAR(large->line_skip(), 2 * small->line_skip(), 2.0f);
    GlyphCache& cache = library.glyphs();
    const GlyphImage a = cache.get(*small, U'霜', false);
    const GlyphImage b = cache.get(*large, U'霜', false);
    EXPECT_LE(a.source.width, 24.0f);
    EXPECT_GT(b.source.width, 30.0f);
    EXPECT_LE(b.source.width, 48.0f);
}

}  // namespace
}  // namespace pelumo
