// The mesh of a page turn: the fold splits the turning page into the part still lying flat and
// the part revealed underneath, the back face is the mirror of the revealed part, everything is
// on its side of the fold; and the component draws it through the renderer, so the fold shows
// in the pixels moving across the page as the turn goes on.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include "engine/core/frame_loop.h"
#include "engine/pagecurl/page_curl.h"
#include "engine/pagecurl/page_curl_mesh.h"
#include "engine/render/display.h"
#include "engine/render/driver_leaks.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"

namespace pelumo {
namespace {

const BookFrame kBook = BookFrame::of_size(2000, 1000);

float area(const CurlPiece& p) {
    return std::abs(polygon_area(p.positions));
}

TEST(CurlMesh, FoldSplitsThePageAndTheBackFaceMirrorsTheRevealedPart) {
    const float page_area = 1000.0f * 1000.0f;
    for (FlipType mode : {FlipType::RightToLeft, FlipType::LeftToRight}) {
        const CurlPath path = curl_auto_path(kBook, mode, 1.0f, 40);
        for (std::size_t i = 0; i < path.steps.size(); i += 3) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << static_cast<int>(mode) << " step " << i);
            const CurlLayout l = curl_layout(kBook, mode, path.steps[i]);
            const auto pieces = build_curl_mesh(kBook, l);
            ASSERT_EQ(pieces.size(), 4u);
            const CurlPiece &under = pieces[0], &front = pieces[1], &back = pieces[2];
            EXPECT_EQ(under.kind, CurlPiece::Kind::Under);
            EXPECT_EQ(back.kind, CurlPiece::Kind::Back);
            EXPECT_NEAR(area(under) + area(front), page_area, page_area * 1e-4f);
            const bool foot_on_spine = std::abs(l.fold_bottom.x) < 1e-3f;
            if (!foot_on_spine) {  // the corner is then the mirror image of the resting corner
                EXPECT_NEAR(area(back), area(under), page_area * 1e-3f);
            }
            EXPECT_GT(area(under), 0);
            for (Vec2 p : under.positions) EXPECT_LE((p - l.fold_bottom).dot(l.keep_normal), 1e-2f);
            for (const CurlPiece* kept : {&front, &back, &pieces[3]})
                for (Vec2 p : kept->positions)
                    EXPECT_GE((p - l.fold_bottom).dot(l.keep_normal), -1e-2f);
        }
    }
}

TEST(CurlMesh, ItsCornerCarriesTheBackFacesOuterCorner) {
    // Right to left: the back face's bottom-left corner (u 0, v 1) is at the dragged corner.
    const CurlLayout l = curl_layout(kBook, FlipType::RightToLeft, {300, -200});
    const auto pieces = build_curl_mesh(kBook, l);
    bool found = false;
    for (std::size_t i = 0; i < pieces[2].positions.size(); ++i) {
        if ((pieces[2].positions[i] - l.corner).length() < 1e-2f) {
            found = true;
            EXPECT_NEAR(pieces[2].uvs[i].x, 0, 1e-4f);
            EXPECT_NEAR(pieces[2].uvs[i].y, 1, 1e-4f);
        }
    }
    EXPECT_TRUE(found);
    // The shadow darkens at the fold and fades out, and stays within the book.
    const CurlPiece& shadow = pieces[3];
    ASSERT_FALSE(shadow.empty());
    float darkest = 0;
    for (std::size_t i = 0; i < shadow.positions.size(); ++i) {
        darkest = std::max(darkest, shadow.colors[i].a);
        EXPECT_LE(std::abs(shadow.positions[i].x), 1000.01f);
        EXPECT_LE(std::abs(shadow.positions[i].y), 500.01f);
    }
    EXPECT_GT(darkest, 0.3f);
    EXPECT_TRUE(build_curl_mesh(kBook, l, false)[3].empty());
}

TEST(CurlMesh, AtRestNothingIsTurned) {
    // The corner on its resting place: the whole page lies flat, nothing is revealed.
    const CurlLayout l = curl_layout(kBook, FlipType::RightToLeft, {999.9f, -499.9f});
    const auto pieces = build_curl_mesh(kBook, l);
    EXPECT_NEAR(area(pieces[1]), 1000.0f * 1000.0f, 1000.0f);
    EXPECT_LT(area(pieces[0]), 1000.0f);
}

// Drawn headless: a book filling a 400 x 200 window, right page red, the page under it blue,
// the back face green.
struct CurlDrawing : ::testing::Test {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    PageCurl* curl = nullptr;

    static std::shared_ptr<Sprite> page(Color c) {
        auto s = std::make_shared<Sprite>();
        s->texture = Texture::solid(8, 8, c);
        s->rect = Rect{0, 0, 8, 8};
        return s;
    }
    void SetUp() override {
        register_controls();
        display = Display::open(WindowOptions{.headless = true, .width = 400, .height = 200}, loop,
                                nullptr);
        ASSERT_NE(display, nullptr);
        testing::pin_graphics_drivers();
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        SceneObject* book = scene.create_object("Book", canvas);
        book->rect().set_anchors({0, 0}, {1, 1});
        book->rect().set_size_delta({0, 0});
        curl = book->add_component<PageCurl>();
        curl->set_pages(page({0, 0, 1, 1}), page({1, 0, 0, 1}), page({0, 1, 0, 1}));
        curl->set_shadow(false);
        loop.run_frame();
    }
    // The column where the bottom row of the right page stops being red (the fold's foot).
    int fold_column(const Texture& shot) const {
        const int y = shot.height() - 3;
        for (int x = shot.width() - 1; x >= shot.width() / 2; --x) {
            const Color c = shot.pixel(x, y);
            if (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f)
                return x;
        }
        return shot.width() / 2;
    }
};

TEST_F(CurlDrawing, TheFoldMovesAcrossThePageAsTheTurnGoesOn) {
    ASSERT_EQ(scene.screen().width, 400);
    const CurlPath path = curl_auto_path(curl->book(), FlipType::RightToLeft, 1.0f, 40);
    EXPECT_EQ(display->capture(nullptr, 400, 200)->pixel(300, 100), Color::black())
        << "no layout: nothing drawn";
    int previous = 400;
    for (std::size_t step : {5u, 12u, 20u}) {
        curl->set_layout(curl_layout(curl->book(), FlipType::RightToLeft, path.steps[step]));
        auto shot = display->capture(nullptr, 400, 200);
        ASSERT_NE(shot, nullptr);
        const int fold = fold_column(*shot);
        EXPECT_LT(fold, previous) << "step " << step;
        previous = fold;
        // Beyond the fold at the bottom right the page underneath shows.
        const Color under = shot->pixel(397, 197);
        EXPECT_GT(under.b, 0.8f) << "step " << step;
        EXPECT_LT(under.r, 0.2f);
        // Some of the back face is on screen.
        bool green = false;
        for (int x = 0; x < 400 && !green; x += 2)
            for (int y = 0; y < 200 && !green; y += 2) green = shot->pixel(x, y).g > 0.8f;
        EXPECT_TRUE(green) << "step " << step;
        // The left half of the book is not part of a right page turn until the back face
        // comes over: its top-left corner stays clear.
        EXPECT_EQ(shot->pixel(2, 2), Color::black());
    }
    // Without a picture for the page underneath, what lies behind the book shows through.
    curl->set_pages(nullptr, page({1, 0, 0, 1}), page({0, 1, 0, 1}));
    EXPECT_EQ(display->capture(nullptr, 400, 200)->pixel(397, 197), Color::black());
    curl->set_shadow(true);
    const std::filesystem::path dir =
        std::filesystem::path(PELUMO_BINARY_DIR) / "test-output/pagecurl";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(display->screenshot((dir / "curl-half-way.png").string()));
}

}  // namespace
}  // namespace pelumo
