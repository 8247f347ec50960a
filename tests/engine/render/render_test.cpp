// Drawing a scene headless: images and their colours, fills, masks (axis-aligned, rotated,
// nested), texture updates, captures and PNG screenshots, probed pixel by pixel.
#include <gtest/gtest.h>

#include <SDL2/SDL_rwops.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include <SDL2/SDL_hints.h>

#include "render_fixture.h"

namespace pelumo::testing {
namespace {

using Render = RenderFixture;

// near_color() compares red, green and blue and ignores alpha, so this accepts any pixel within
// 0.08 of pure red per channel.
auto is_red = [](Color c) { return near_color(c, Color{1, 0, 0, 1}); };

TEST_F(Render, RedImageShowsRedAtItsCentreOnTheReportedDriver) {
    // A width of 200 around x = 100 puts the left edge at x = 0, which the last two probes
    // straddle by two pixels. The point mirrored through the origin has to stay black.
    image("Red", nullptr, {100, 50}, {200, 100}, kRed);
    draw();
    // Goes into the test report, so a result can be matched to the driver that drew it.
    RecordProperty("driver", display->renderer().driver_name());
    EXPECT_TRUE(near_color(at({100, 50}), kRed)) << describe(at({100, 50}));
    EXPECT_TRUE(near_color(at({-100, -50}), kBlack));
    // Edges land where the rectangle says.
    EXPECT_TRUE(near_color(at({2, 50}), kRed));
    EXPECT_TRUE(near_color(at({-2, 50}), kBlack));
}

TEST_F(Render, RotatedAndScaledImagesCoverTheirTransformedRectangles) {
    Image* diamond = image("Diamond", nullptr, {-400, 0}, {200, 200}, kRed);
    diamond->object().rect().set_rotation(45);
    Image* wide = image("Wide", nullptr, {400, 0}, {100, 100}, kRed);
    wide->object().rect().set_scale({2, 1});
    draw();
    // The diamond reaches 141 up and down but not into the corners of its square.
    EXPECT_TRUE(near_color(at({-400, 130}), kRed));
    // Inside the diamond |x| + |y| stays below about 141. Here it is 190, although the point lies
    // within the unrotated square.
    EXPECT_TRUE(near_color(at({-400 + 95, 95}), kBlack));
    // Scaled by 2 across, the image reaches 100 to each side but still 50 up and down. So 95 is
    // inside, while 105 across and 55 up are outside.
    EXPECT_TRUE(near_color(at({400 + 95, 0}), kRed));
    EXPECT_TRUE(near_color(at({400 + 105, 0}), kBlack));
    EXPECT_TRUE(near_color(at({400, 55}), kBlack));
}

TEST_F(Render, TranslucentLayersBlendAndInactiveObjectsAreNotDrawn) {
    image("White", nullptr, {0, 0}, {1920, 1080}, Color::white());
    image("HalfRed", nullptr, {0, 0}, {400, 400}, Color{1, 0, 0, 0.5f});
    Image* hidden = image("Hidden", nullptr, {300, 300}, {100, 100}, kRed);
    // Two separate ways of not being drawn: here the whole object is inactive, below the object
    // stays active and just its image component is disabled.
    hidden->object().set_active(false);
    Image* disabled = image("Disabled", nullptr, {-300, 300}, {100, 100}, kRed);
    disabled->set_enabled(false);
    draw();
    // Half of red over white keeps red at 0.5 + 0.5 = 1 and leaves green and blue at 0.5.
    EXPECT_TRUE(near_color(at({0, 0}), Color{1, 0.5f, 0.5f, 1})) << describe(at({0, 0}));
    EXPECT_TRUE(near_color(at({300, 300}), Color::white()));
    EXPECT_TRUE(near_color(at({-300, 300}), Color::white()));
}

TEST_F(Render, LaterSiblingsDrawOverEarlierOnesAndCanvasesInSortOrder) {
    image("Under", nullptr, {0, 0}, {200, 200}, kRed);
    image("Over", nullptr, {50, 0}, {200, 200}, Color{0, 0, 1, 1});
    // A second canvas beside the fixture's own, which keeps its default sort order. The small
    // square on it must end up above the images of the first canvas.
    SceneObject* top = scene.create_object("Top");
    top->add_component<Canvas>()->set_sort_order(5);
    image("OnTop", top, {-50, 0}, {40, 40}, Color{0, 1, 0, 1});
    draw();
    EXPECT_TRUE(near_color(at({-80, 0}), kRed));
    // Both squares cover this point, "Under" up to x = 100 and "Over" from -50 to 150, so blue
    // shows that the later sibling won.
    EXPECT_TRUE(near_color(at({80, 0}), Color{0, 0, 1, 1}));
    EXPECT_TRUE(near_color(at({-50, 0}), Color{0, 1, 0, 1}));
}

TEST_F(Render, SpritesShowTheirPixelsAndUploadAgainWhenChanged) {
    // A 2 x 1 texture: left red, right blue.
    auto tex = Texture::create(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, "two");
    // The picture is stretched to 400 units, 200 per pixel of the texture. The probes at 150 to
    // either side keep well away from the seam, where filtering could mix the two colours.
    Image* img = image("Sprite", nullptr, {0, 0}, {400, 200}, Color::white());
    img->set_sprite(Sprite::whole(tex));
    draw();
    EXPECT_TRUE(near_color(at({-150, 0}), kRed)) << describe(at({-150, 0}));
    EXPECT_TRUE(near_color(at({150, 0}), Color{0, 0, 1, 1}));
    // The same texture object gets new pixels after it was drawn once. If the copy made for the
    // first drawing were used again, the next probe would still be red.
    tex->set_pixels(2, 1, {0, 255, 0, 255, 0, 255, 0, 255});
    draw();
    EXPECT_TRUE(near_color(at({-150, 0}), Color{0, 1, 0, 1})) << describe(at({-150, 0}));
    // A sprite from an atlas: the right half of the texture only.
    auto blue = std::make_shared<Sprite>();
    // The name is the key by which set_sprite_from_atlas() finds the sprite below, so the two
    // strings must match.
    blue->name = "right";
    std::vector<std::uint8_t> halves;
    // Pixels 0 to 3 become red and 4 to 7 blue, all with full alpha.
    for (int i = 0; i < 8; ++i)
        for (std::uint8_t v : {std::uint8_t(i < 4 ? 255 : 0), std::uint8_t(0),
                               std::uint8_t(i < 4 ? 0 : 255), std::uint8_t(255)})
            halves.push_back(v);
    blue->texture = Texture::create(8, 1, halves, "atlas");
    // Starts at pixel 4 and is 4 wide, so it takes in just the blue half. The probe on the left
    // side of the image, red and then green before, must now be blue.
    blue->rect = Rect{4, 0, 4, 1};
    SpriteAtlas atlas("atlas", {blue});
    ASSERT_TRUE(img->set_sprite_from_atlas(atlas, "right"));
    draw();
    EXPECT_TRUE(near_color(at({-150, 0}), Color{0, 0, 1, 1})) << describe(at({-150, 0}));
}

// What is known to be opaque is drawn without blending, and looks exactly as blended; whatever
// is translucent (its texture, its colour, either) still blends, also right after the same
// texture or colour was drawn opaque.
TEST_F(Render, OpaqueDrawsSkipBlendingAndTranslucentOnesStillBlend) {
    const Color blue{0, 0, 1, 1};
    auto opaque_red = Texture::solid(4, 4, kRed, "opaque");
    auto half_red = Texture::solid(4, 4, Color{1, 0, 0, 0.5f}, "half");
    // Sixteen pixels of four bytes, white to begin with. The lines below clear green and blue
    // throughout and the alpha of the first pixel, which leaves fifteen opaque red pixels and one
    // clear one. Drawn 120 units wide, each pixel covers 30 x 30.
    std::vector<std::uint8_t> one_hole(4 * 4 * 4, 255);
    one_hole[0 * 4 + 1] = one_hole[0 * 4 + 2] = 0;  // the top-left pixel: clear red
    one_hole[3] = 0;
    for (std::size_t i = 4; i < one_hole.size(); i += 4) one_hole[i + 1] = one_hole[i + 2] = 0;
    auto holed = Texture::create(4, 4, one_hole, "holed");
    // The cases below mean little if the textures are classed wrongly, so the test stops here in
    // that event. One clear pixel is enough to make a texture not opaque.
    ASSERT_TRUE(opaque_red->opaque());
    ASSERT_FALSE(half_red->opaque());
    ASSERT_FALSE(holed->opaque());
    image("Backdrop", nullptr, {0, 0}, {1920, 1080}, blue);
    // The order of the cases matters: the same texture, and later the same plain colour, is drawn
    // opaque, translucent and opaque again, so a blend setting left over from the draw before
    // would show. Half alpha over the blue backdrop gives (0.5, 0, 0.5) for red; a tint
    // multiplies, so red times 0.5 stays opaque and becomes (0.5, 0, 0).
    struct Case {
        const char* what;
        std::shared_ptr<Texture> texture;  // null: plain colour
        Color color;
        Color expected;
        bool opaque;
    } cases[] = {
        {"opaque texture at full alpha", opaque_red, Color::white(), kRed, true},
        {"the same texture at half alpha",
         opaque_red,
         Color{1, 1, 1, 0.5f},
         {0.5f, 0, 0.5f, 1},
         false},
        {"and at full alpha again", opaque_red, Color::white(), kRed, true},
        {"translucent texture", half_red, Color::white(), {0.5f, 0, 0.5f, 1}, false},
        {"a texture with one clear pixel", holed, Color::white(), kRed, false},
        {"tinted opaque texture", opaque_red, Color{0.5f, 1, 1, 1}, {0.5f, 0, 0, 1}, true},
        {"plain colour", nullptr, Color{0, 1, 0, 1}, {0, 1, 0, 1}, true},
        {"plain colour at half alpha", nullptr, Color{0, 1, 0, 0.5f}, {0, 0.5f, 0.5f, 1}, false},
        {"plain colour again", nullptr, Color{0, 1, 0, 1}, {0, 1, 0, 1}, true},
    };
    // Five of the nine cases are opaque, so with the backdrop the renderer must report six opaque
    // draws.
    int expected_opaque = 1;  // the backdrop
    // Squares 120 wide at steps of 180 leave gaps of 60, and the ninth is centred at x = 640, so
    // they neither overlap nor leave the window.
    float x = -800;
    std::vector<Vec2> centres;
    for (const Case& c : cases) {
        Image* img = image(c.what, nullptr, {x, 0}, {120, 120}, c.color);
        if (c.texture)
            img->set_sprite(Sprite::whole(c.texture));
        centres.push_back({x, 0});
        expected_opaque += c.opaque ? 1 : 0;
        x += 180;
    }
    // A translucent fill after the opaque plain colours blends as well.
    display->draw_now();
    // Drawn between draw_now() and the reading of the pixels, which is why the fixture's draw() is
    // not used here. It covers the top-left corner, where there is just the blue backdrop: half
    // white over it gives (0.5, 0.5, 1).
    display->renderer().fill_rect(PixelRect{0, 0, 100, 100}, Color{1, 1, 1, 0.5f});
    picture = display->renderer().read_pixels();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(near_color(picture->pixel(50, 50), Color{0.5f, 0.5f, 1, 1}))
        << describe(picture->pixel(50, 50));
    // The hole does not disturb the centre probe of its square: it covers one corner, 30 x 30, and
    // the pixels that meet in the middle are red.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(near_color(at(centres[i]), cases[i].expected))
            << cases[i].what << ": " << describe(at(centres[i]));
    // The clear pixel shows the backdrop through (top-left quarter of its square).
    EXPECT_TRUE(near_color(at(centres[4] + Vec2{-50, 50}), blue))
        << describe(at(centres[4] + Vec2{-50, 50}));
    // The right colours alone would not show that blending was skipped, as an opaque picture looks
    // the same either way. The count does, and the translucent cases and the fill must not be in
    // it.
    EXPECT_EQ(display->renderer().stats().opaque_draws,
              static_cast<std::uint64_t>(expected_opaque));
}

TEST_F(Render, DecodedPicturesLetGoOfTheirCpuCopyOnceUploadedAndGetItBackWhenAsked) {
    // A 2 x 2 PNG: red, green / blue, white.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8,
        0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0xf1,
        0xab, 0xba, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto decoded = Texture::decode(std::as_bytes(std::span(png)), "tiny");
    ASSERT_NE(decoded, nullptr);
    auto made = Texture::solid(2, 2, kRed, "made");
    Image* a = image("Decoded", nullptr, {-200, 0}, {200, 200}, Color::white());
    a->set_sprite(Sprite::whole(decoded));
    // The second picture is shown as well, so that it is uploaded too. Otherwise its pixels might
    // still be in memory simply because nothing had drawn it.
    image("Made", nullptr, {200, 0}, {200, 200}, Color::white())->set_sprite(Sprite::whole(made));
    draw();
    EXPECT_TRUE(near_color(at({-250, 50}), kRed)) << describe(at({-250, 50}));
    // Zero because the pixels can be decoded again from the picture. The other texture has no such
    // source and must keep its 2 x 2 x 4 = 16 bytes.
    EXPECT_EQ(decoded->memory_bytes(), 0u) << "the GPU copy is enough";
    EXPECT_EQ(made->memory_bytes(), 16u) << "pixels made in memory cannot come back";
    // Asked for, the pixels come back as they were.
    EXPECT_TRUE(near_color(decoded->pixel(0, 0), kRed));
    // Reading a pixel brings the copy back into memory, which is why release_pixels() is called
    // further down before the next drawing.
    EXPECT_TRUE(near_color(decoded->pixel(1, 1), Color::white()));
    // A new renderer uploads them again from the picture.
    display.reset();
    // The old display is gone before the new one opens, so nothing uploaded earlier can be used.
    // The scene does not belong to the display and is drawn again as it stands.
    display = Display::open(WindowOptions{.headless = true}, loop, &input);
    ASSERT_NE(display, nullptr);
    // Without this the copy brought back by pixel() above could serve the upload, and the way from
    // the encoded picture to the new renderer would go untested.
    decoded->release_pixels();
    draw();
    EXPECT_TRUE(near_color(at({-250, 50}), kRed)) << describe(at({-250, 50}));
    // The bottom-right quarter, the last pixel of the picture. Together with the red top-left one
    // it shows that the picture is neither mirrored nor turned.
    EXPECT_TRUE(near_color(at({-150, -50}), Color::white())) << describe(at({-150, -50}));
}

TEST_F(Render, FillAmountShowsPartOfTheImage) {
    // The image reaches 100 from its centre on each side. Horizontal from origin 1 with 0.25 fills
    // the rightmost 50 units, so 90 is filled and -10 is not. Half of a 90 degree sweep over a
    // square ends on its diagonal, and the two probes lie on opposite sides of that.
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        Vec2 filled;  // design points relative to the image centre
        Vec2 empty;
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.5f, true, {-50, 0}, {50, 0}},
        {Image::FillMethod::Horizontal, 1, 0.25f, true, {90, 0}, {-10, 0}},
        {Image::FillMethod::Vertical, 0, 0.5f, true, {0, -50}, {0, 50}},
        // From the bottom, clockwise as seen: a quarter covers the bottom-left quadrant.
        {Image::FillMethod::Radial360, 0, 0.25f, true, {-50, -50}, {50, -50}},
        {Image::FillMethod::Radial360, 0, 0.25f, false, {50, -50}, {-50, -50}},
        {Image::FillMethod::Radial360, 2, 0.5f, true, {50, 0}, {-50, 0}},
        {Image::FillMethod::Radial90, 0, 0.5f, true, {-60, 60}, {60, -60}},
    };
    for (const Case& c : cases) {
        Image* img = image("Fill", nullptr, {0, 0}, {200, 200}, kRed);
        img->set_type(Image::Type::Filled);
        img->set_fill_method(c.method);
        img->set_fill_origin(c.origin);
        img->set_fill_amount(c.amount);
        img->set_fill_clockwise(c.clockwise);
        draw();
        EXPECT_TRUE(near_color(at(c.filled), kRed))
            << static_cast<int>(c.method) << "/" << c.origin << " " << describe(at(c.filled));
        EXPECT_TRUE(near_color(at(c.empty), kBlack))
            << static_cast<int>(c.method) << "/" << c.origin << " " << describe(at(c.empty));
        // Removed at once, because the next case draws at the same place and a red remainder would
        // spoil its empty probe.
        img->object().destroy_immediate();
    }
}

TEST_F(Render, ChildOfAMaskIsClippedToIt) {
    Mask* m = mask("Mask", nullptr, {0, 0}, {200, 200});
    image("Child", &m->object(), {0, 0}, {600, 600}, kRed);
    draw();
    EXPECT_TRUE(near_color(at({0, 0}), kRed));
    EXPECT_TRUE(near_color(at({95, 95}), kRed));
    EXPECT_TRUE(near_color(at({105, 0}), kBlack));
    EXPECT_TRUE(near_color(at({0, -105}), kBlack));
    // Exactly 40,000: the edges of this mask fall on whole pixels, so none is partly covered and
    // no tolerance is needed. A clip off by one pixel on one side would change the count by 200.
    EXPECT_EQ(count({-300, -300, 600, 600}, is_red), 200 * 200);
}

TEST_F(Render, ChildOfAMaskRotatedByThirtyDegreesIsClippedToTheRotatedRectangle) {
    // Local (90, 90) turned by 30 degrees is (77.9 - 45, 45 + 77.9), about (33, 123). Turned back,
    // (95, 95) becomes about (130, 35), beyond the mask's half width of 100. The count at the end
    // allows 1,600 pixels, two for each unit of the 800 long outline, since a slanted edge cuts
    // through pixels.
    Mask* m = mask("Mask", nullptr, {0, 0}, {200, 200}, 30);
    image("Child", &m->object(), {0, 0}, {600, 600}, kRed);
    draw();
    EXPECT_TRUE(near_color(at({0, 0}), kRed));
    // Local (90, 90) rotated by 30 degrees: inside the mask, outside its unrotated square.
    EXPECT_TRUE(near_color(at({33, 123}), kRed)) << describe(at({33, 123}));
    // Inside the unrotated square, outside the rotated one.
    EXPECT_TRUE(near_color(at({95, 95}), kBlack)) << describe(at({95, 95}));
    EXPECT_TRUE(near_color(at({-95, -95}), kBlack));
    // The area stays that of the mask (within the antialiased edge).
    EXPECT_NEAR(count({-300, -300, 600, 600}, [](Color c) { return c.r > 0.5f; }), 200 * 200,
                4 * 200 * 2);
}

TEST_F(Render, NestedMasksClipToBoth) {
    // Positions are relative to the parent, so the inner strip spans x from 50 to 150 and y from
    // -300 to 300 in the outer mask's own turned axes, and the outer mask cuts it off at 200.
    Mask* outer = mask("Outer", nullptr, {0, 0}, {400, 400}, 30);
    // Axis-aligned within the rotated outer mask: a tall strip on its right side.
    Mask* inner = mask("Inner", &outer->object(), {100, 0}, {100, 600});
    image("Child", &inner->object(), {0, 0}, {1000, 1000}, kRed);
    Mask* plain = mask("Plain", nullptr, {-600, 0}, {100, 100});
    // Centred 50 to the right of its parent, so it spans x from -600 to -500 while the parent
    // spans -650 to -550. The overlap left for the child is -600 to -550.
    Mask* plain_inner = mask("PlainInner", &plain->object(), {50, 0}, {100, 100});
    image("Child2", &plain_inner->object(), {0, 0}, {1000, 1000}, Color{0, 1, 0, 1});
    draw();
    // The strip's centre, rotated with the outer mask.
    const float c30 = std::cos(30 * 3.14159265f / 180), s30 = std::sin(30 * 3.14159265f / 180);
    // Turns a point given in the outer mask's axes into design units. No offset is needed, as that
    // mask is centred on the origin.
    auto rotated = [&](Vec2 p) { return Vec2{p.x * c30 - p.y * s30, p.x * s30 + p.y * c30}; };
    EXPECT_TRUE(near_color(at(rotated({100, 0})), kRed));
    EXPECT_TRUE(near_color(at(rotated({100, 180})), kRed));
    EXPECT_TRUE(near_color(at(rotated({100, 220})), kBlack)) << "outside the outer mask";
    EXPECT_TRUE(near_color(at(rotated({0, 0})), kBlack)) << "outside the inner mask";
    // Axis-aligned in axis-aligned: the overlap only.
    EXPECT_TRUE(near_color(at({-575, 0}), Color{0, 1, 0, 1}));
    // Inside the outer of the two plain masks but left of the inner one; the next probe is the
    // reverse, inside the inner and right of the outer.
    EXPECT_TRUE(near_color(at({-625, 0}), kBlack));
    EXPECT_TRUE(near_color(at({-540, 0}), kBlack));
}

TEST_F(Render, MaskShowsItsOwnImageOnlyWhenAsked) {
    Mask* m = mask("Mask", nullptr, {0, 0}, {200, 200});
    // The mask() helper has switched the mask's own graphic off, so this image is at first not
    // seen.
    m->object().add_component<Image>()->set_color(Color{0, 0, 1, 1});
    draw();
    EXPECT_TRUE(near_color(at({0, 0}), kBlack));
    m->set_show_graphic(true);
    draw();
    EXPECT_TRUE(near_color(at({0, 0}), Color{0, 0, 1, 1}));
}

TEST_F(Render, CaptureRendersTheSceneIntoANewTexture) {
    image("White", nullptr, {0, 0}, {1920, 1080}, Color::white());
    image("Red", nullptr, {480, 270}, {200, 200}, kRed);
    auto* cam = scene.create_object("UICamera")->add_component<Camera>();
    cam->clear_color = Color{0, 0, 1, 1};
    auto shot = display->capture(nullptr, 960, 540);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 960);
    EXPECT_EQ(shot->height(), 540);
    // At half the window's size, design (480, 270) lies 240 right of and 135 above the capture's
    // centre (480, 270). The capture at 192 x 108 below is a tenth of the window, hence 48 and 27.
    EXPECT_TRUE(near_color(shot->pixel(480 + 240, 270 - 135), kRed));
    EXPECT_TRUE(near_color(shot->pixel(10, 10), Color::white()));
    // Through a camera no canvas uses: only its clear colour.
    auto empty = display->capture(cam, 64, 64);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(near_color(empty->pixel(32, 32), Color{0, 0, 1, 1}));
    // Through the canvas's camera: the scene again; the window's own drawing is unaffected and
    // shows the camera's background.
    canvas->get_component<Canvas>()->set_camera(cam);
    auto seen = display->capture(cam, 192, 108);
    EXPECT_TRUE(near_color(seen->pixel(96 + 48, 54 - 27), kRed));
    // The white image fills the window and would cover the background, so it is hidden before the
    // camera's clear colour is probed.
    scene.find("Canvas/White")->set_active(false);
    draw();
    EXPECT_TRUE(near_color(at({480, 270}), kRed));
    EXPECT_TRUE(near_color(at({-600, -300}), Color{0, 0, 1, 1}));
}

TEST_F(Render, ScreenshotWritesAPngOfTheScreen) {
    image("Red", nullptr, {0, 0}, {300, 300}, kRed);
    const std::string path = std::string(PELUMO_BINARY_DIR) + "/render_screenshot_test.png";
    // A file left by an earlier run could otherwise pass for the one this test has to write.
    std::filesystem::remove(path);
    ASSERT_TRUE(display->screenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = Texture::decode(std::as_bytes(std::span(bytes)), path);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width(), 1920);
    EXPECT_EQ(decoded->height(), 1080);
    EXPECT_TRUE(near_color(decoded->pixel(960, 540), kRed));
    EXPECT_TRUE(near_color(decoded->pixel(10, 10), kBlack));
    // Attached before the call that fails, so that its message is caught. A failed write must
    // return false and name the path in the log.
    auto capture = LogCapture::attach();
    EXPECT_FALSE(display->screenshot("/nonexistent-dir/shot.png"));
    EXPECT_TRUE(capture->contains("/nonexistent-dir/shot.png"));
}

TEST_F(Render, DrawsInTheDrawPhaseOfTheLoop) {
    image("Red", nullptr, {0, 0}, {300, 300}, kRed);
    // Runs a frame of the loop instead of calling draw(), so the image is drawn only if the
    // display has joined the loop by itself.
    loop.run_frame();
    EXPECT_GE(display->scene_renderer().drawn_count(), 1u);
}

// The fallback where EGL is missing: the same probes hold on SDL's software renderer.
TEST(RenderFallback, SoftwareRendererDrawsTheSamePicture) {
    // This test does not use the fixture, whose SetUpTestSuite() registers the controls otherwise.
    register_controls();
    auto capture = LogCapture::attach();
    // The hint has to be in place before the display opens, since the driver is chosen when the
    // renderer is created.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The loop and the scene are declared before the display and are therefore destroyed after it.
    FrameLoop loop{0.02};
    Scene scene{&loop};
    auto display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
    // SDL hints hold for the whole process. This one is replaced right after opening and before
    // the assertion, which may leave the test early, so that the choice does not reach displays
    // opened by later tests.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    ASSERT_NE(display, nullptr);
    pin_graphics_drivers();
    EXPECT_EQ(display->renderer().driver_name(), "software");
    EXPECT_FALSE(display->renderer().accelerated());
    EXPECT_TRUE(capture->contains("drawing with SDL's \"software\" renderer"));
    SceneObject* canvas = scene.create_object("Canvas");
    canvas->add_component<Canvas>();
    SceneObject* m = scene.create_object("Mask", canvas);
    m->rect().set_size_delta({200, 200});
    // The same mask as in the rotated test above, 200 x 200 turned by 30 degrees. It is given no
    // position, and the probes take it to be at the window's centre.
    m->rect().set_rotation(30);
    m->add_component<Mask>()->set_show_graphic(false);
    SceneObject* child = scene.create_object("Child", m);
    child->rect().set_size_delta({600, 600});
    child->add_component<Image>()->set_color(Color{1, 0, 0, 1});
    display->draw_now();
    auto picture = display->renderer().read_pixels();
    ASSERT_NE(picture, nullptr);
    // The same mapping as the fixture's window(): the origin is at the centre of the window and y
    // is turned over.
    auto at = [&](Vec2 d) {
        return picture->pixel(static_cast<int>(960 + d.x), static_cast<int>(540 - d.y));
    };
    EXPECT_TRUE(near_color(at({0, 0}), Color{1, 0, 0, 1}));
    // Inside the turned mask but outside its unrotated square; the next point is the reverse.
    // Together they show that the software renderer clips to the rotated shape too.
    EXPECT_TRUE(near_color(at({33, 123}), Color{1, 0, 0, 1}));
    EXPECT_TRUE(near_color(at({95, 95}), Color::black()));
}

}  // namespace
}  // namespace pelumo::testing
