// The page-curl book on its content template, on the simulated clock, drawn headless: the
// automatic turn of the right page (its path, the completion, a second turn on the same book),
// a refused turn while one runs, a release that falls back, finger dragging only when allowed,
// the capture of the screen into the pages, and the fold moving across the drawn page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/render/display.h"
#include "engine/render/graphics_driver_leaks.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/ui/book_panel.h"

namespace {

using Hotfix::UI::BookPanel;
using pelumo::Color;
using pelumo::Vec2;

const std::filesystem::path kSource = PELUMO_SOURCE_DIR;

// A file that cannot be opened gives an empty string and no error, so the caller has to check what
// it makes of the text.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sprite covers its whole texture in one colour, so a single pixel is enough to tell which
// page is being shown.
std::shared_ptr<pelumo::Sprite> Page(Color c) {
    auto s = std::make_shared<pelumo::Sprite>();
    s->texture = pelumo::Texture::solid(16, 16, c);
    s->rect = pelumo::Rect{0, 0, 16, 16};
    return s;
}

// Each page has its own colour. With the right page at index currentPage, the book rests with red
// on the right; one turn puts green on the left and blue on the right, and a second puts yellow on
// the left.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1};

// Stands in for the running app: it installs its own services, places the book under a canvas and
// calls the panel's Update from a frame hook. Time passes only in run_frame(), 0.02 s a frame, so
// turns can be timed exactly.
class BookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pelumo::register_controls(); }
    void SetUp() override {
        display = pelumo::Display::open(pelumo::WindowOptions{.headless = true}, loop, &input);
        ASSERT_NE(display, nullptr);
        pelumo::keep_graphics_drivers_loaded();
        pelumo::Services s;
        s.loop = &loop;
        s.scene = &scene;
        s.input = &input;
        s.events = &events;
        s.display = display.get();
        pelumo::Services::install(s);
        // The book converts points through the canvas above it and gives (0, 0) without one, so
        // the canvas is made first and the copy placed under it.
        canvas = scene.create_object("Canvas");
        canvas->add_component<pelumo::Canvas>();
        auto t = pelumo::Template::parse(
            ReadFile(kSource / "content/course/ui/BookTemplte.template.json"), "BookTemplte");
        ASSERT_NE(t, nullptr);
        pelumo::SceneObject* copy = t->instantiate(scene, canvas);
        ASSERT_NE(copy, nullptr);
        panel->SetSceneObject(copy, nullptr);
        panel->Init();
        // A 2000 x 1000 book at the centre of the 1920 x 1080 screen.
        copy->rect().set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
        copy->rect().set_size_delta({2000, 1000});
        copy->rect().set_anchored_position({0, 0});
        loop.add_hook(pelumo::FramePhase::Update, [this] {
            if (panel->isVisible())
                panel->Update();
        });
        // One frame runs with the new size in place before InitOrigin derives the corners and
        // radii from it. Calling InitOrigin before the size is set would leave them describing
        // another book.
        loop.run_frame();
        panel->InitOrigin();
        panel->OnFlip = [this] {
            ++flips;
            flipped_at = pelumo::Time::time();
        };
    }
    // The installed services point at members of this fixture, so they are cleared before those
    // members are destroyed.
    void TearDown() override { pelumo::Services::clear(); }
    void Pages() {
        panel->bookPages = {Page(kRed), Page(kGreen), Page(kBlue), Page(kYellow)};
        panel->UpdateSprites();
    }
    void Seconds(double s) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just below a whole number does not
        // lose one: 1.5 s is 75 frames.
        for (int i = 0; i < static_cast<int>(s / 0.02 + 0.5); ++i) loop.run_frame();
    }
    // The capture has the size of the screen, so its pixels match window positions and the spine
    // is at column 960.
    std::shared_ptr<pelumo::Texture> Shot() { return display->capture(nullptr, 1920, 1080); }

    // Members are built in this order and destroyed in reverse. The scene, tweens, events and
    // display all use the loop, so it has to stay ahead of them.
    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    pelumo::TweenManager tweens{loop};
    pelumo::Input input;
    pelumo::EventSystem events{scene, input, &loop};
    std::unique_ptr<pelumo::Display> display;
    pelumo::SceneObject* canvas = nullptr;
    std::shared_ptr<BookPanel> panel = std::make_shared<BookPanel>(BookPanel::kUrl);
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
    int flips = 0;
    double flipped_at = -1;
};

// Points are measured from the centre of the book with y up, so the edges lie at 1000 to either
// side and 500 above and below.
TEST_F(BookTest, OriginOfA2000By1000Book) {
    EXPECT_EQ(panel->sb, Vec2(0, -500));
    EXPECT_EQ(panel->ebr, Vec2(1000, -500));
    EXPECT_EQ(panel->ebl, Vec2(-1000, -500));
    EXPECT_EQ(panel->st, Vec2(0, 500));
    // The first radius is the page width, from the foot of the spine to a bottom corner. The
    // second runs from the top of the spine to that corner: the root of 1000 * 1000 + 1000 * 1000
    // is 1414.2136.
    EXPECT_FLOAT_EQ(panel->radius1, 1000);
    EXPECT_NEAR(panel->radius2, 1414.2136f, 1e-3f);
    EXPECT_FLOAT_EQ(panel->Height(), 1000);
    EXPECT_EQ(panel->currentPage, 0);
    EXPECT_EQ(panel->NextPageClip()->rect().size_delta(), Vec2(1000, 3000));
    EXPECT_EQ(panel->ClippingPlane()->rect().size_delta(), Vec2(3000, 3000));
    // The two turning pages stay hidden until a turn starts.
    EXPECT_FALSE(panel->Left()->object().active_self());
    EXPECT_FALSE(panel->Right()->object().active_self());
}

TEST_F(BookTest, AutomaticTurnFollowsItsPathCompletesAndTheSameBookTurnsAgain) {
    Pages();
    const double start = pelumo::Time::time();
    panel->FlipRightPage();
    EXPECT_TRUE(panel->isFlipping);
    EXPECT_TRUE(panel->pageDragging);
    // The turn starts at nine tenths of the bottom right corner (1000, -500), not on the corner
    // itself.
    EXPECT_NEAR(panel->f.x, 900, 1e-3f);
    EXPECT_NEAR(panel->f.y, -450, 1e-3f);
    panel->FlipRightPage();  // refused: a turn is running
    std::vector<Vec2> followed;
    bool passed_middle = false;
    // The three-second limit ends the loop if the turn never completes; the check on flips then
    // fails.
    while (flips == 0 && pelumo::Time::time() - start < 3) {
        loop.run_frame();
        // Only changes are kept. The path moves every 0.025 s but a frame lasts 0.02 s, so some
        // frames leave the point where it was, and repeats would spoil the count from the end.
        if (followed.empty() || !(followed.back() == panel->f))
            followed.push_back(panel->f);
        passed_middle =
            passed_middle || (std::abs(panel->f.x) < 1e-3f && std::abs(panel->f.y) < 1e-3f);
    }
    ASSERT_EQ(flips, 1);
    EXPECT_TRUE(passed_middle) << "the corner's path goes through the middle of the spine";
    // The path's last point, then the release's six steps to the corner.
    ASSERT_GE(followed.size(), 7u);
    // The last six entries are the release, so the seventh from the end is where the path stopped.
    const Vec2 last = followed[followed.size() - 7];
    // Forty points 45 apart, starting at 900, end at 900 - 39 * 45 = -855. The height follows a
    // parabola that is 0 at the spine: -450 * 0.95 * 0.95 is about -406.1.
    EXPECT_NEAR(last.x, -855, 0.5f) << "the path ends near the far corner";
    EXPECT_NEAR(last.y, -406.1f, 0.5f);
    // 40 steps of 0.025 s, then 6 to the corner.
    EXPECT_NEAR(flipped_at - start, 1.15, 0.05);
    EXPECT_NEAR((panel->f - panel->ebl).length(), 0, 0.01f) << "the release reached the corner";
    EXPECT_EQ(panel->currentPage, 2);
    EXPECT_FALSE(panel->isFlipping) << "cleared, so the book can turn again";
    EXPECT_FALSE(panel->curl()->layout().has_value());
    EXPECT_EQ(panel->LeftNext()->sprite()->texture->pixel(0, 0), kGreen);
    EXPECT_EQ(panel->RightNext()->sprite()->texture->pixel(0, 0), kBlue);

    panel->FlipRightPage();
    Seconds(1.5);
    EXPECT_EQ(flips, 2);
    // currentPage now equals the number of pages, so there is nothing on the right and the next
    // call is refused. The left side still has its last page.
    EXPECT_EQ(panel->currentPage, 4);
    panel->FlipRightPage();  // no page left to turn
    EXPECT_FALSE(panel->isFlipping);
    EXPECT_FALSE(panel->LeftNext()->sprite() == nullptr);
}

TEST_F(BookTest, ReleaseNearTheStartFallsBackInSixStepsAndKeepsThePage) {
    Pages();
    // The point is still on the right half, near the corner where the turn began, so letting go
    // returns the page instead of completing the turn.
    panel->DragRightPageToPoint({700, -300});
    EXPECT_TRUE(panel->pageDragging);
    EXPECT_FALSE(panel->RightNext()->enabled()) << "the curl draws the page under the turn";
    panel->ReleasePage();
    EXPECT_FALSE(panel->pageDragging);
    std::vector<Vec2> steps;
    // Twenty frames are 0.4 s, well past the fall back, so a seventh step would be caught too.
    for (int i = 0; i < 20; ++i) {
        const Vec2 before = panel->f;
        loop.run_frame();
        if (!(panel->f == before))
            steps.push_back(panel->f);
    }
    ASSERT_EQ(steps.size(), 6u);
    // The way back from 700 to 1000 is split into six equal steps of 50, which puts the first at
    // 750.
    EXPECT_NEAR(steps[0].x, 750, 0.01f);
    EXPECT_NEAR(steps.back().x, 1000, 0.01f);
    EXPECT_NEAR(steps.back().y, -500, 0.01f);
    EXPECT_EQ(panel->currentPage, 0);
    EXPECT_EQ(flips, 0);
    // The page image was switched off while the curl drew it and has to come back, or the right
    // side would stay empty.
    EXPECT_TRUE(panel->RightNext()->enabled());
    EXPECT_EQ(panel->RightNext()->sprite()->texture->pixel(0, 0), kRed);
}

TEST_F(BookTest, LeftTurnGoesBackTwoPages) {
    Pages();
    panel->FlipRightPage();
    Seconds(1.5);
    // A left turn needs pages before the current one, so the test cannot go on unless the first
    // turn completed.
    ASSERT_EQ(panel->currentPage, 2);
    panel->FlipLeftPage();
    EXPECT_EQ(panel->mode, Hotfix::UI::FlipType::LeftToRight);
    // The start mirrors that of a right turn, at nine tenths of the left corner.
    EXPECT_NEAR(panel->f.x, -900, 1e-3f);
    Seconds(1.5);
    EXPECT_EQ(panel->currentPage, 0);
    // OnFlip is called for turns in either direction, so the count includes the first one.
    EXPECT_EQ(flips, 2);
    panel->FlipLeftPage();  // nothing before the first page
    EXPECT_FALSE(panel->isFlipping);
}

TEST_F(BookTest, FingerDraggingOnlyWhenInteractable) {
    Pages();
    const Vec2 right_page{960 + 600, 540 + 300};  // window pixels, y down: lower right
    auto press = [&](Vec2 p) {
        // The press is only noted here; the frame that follows delivers it to the book.
        input.pointer_down(p);
        loop.run_frame();
    };
    press(right_page);
    EXPECT_FALSE(panel->pageDragging) << "not interactable: the press does nothing";
    // The finger is lifted and a frame run, so the next press counts as a new one.
    input.pointer_up(right_page);
    loop.run_frame();

    panel->interactable = true;
    press(right_page);
    ASSERT_TRUE(panel->pageDragging);
    // The follow point chases the finger to the left side.
    const Vec2 left_side{960 - 700, 540 + 300};
    input.pointer_move(left_side);
    // The follow point approaches the finger over many frames, so it gets a second to come close
    // to -700.
    Seconds(1.0);
    EXPECT_LT(panel->f.x, -600);
    input.pointer_up(left_side);
    // The release still has to step to the corner before the page counts as turned.
    Seconds(0.5);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(panel->currentPage, 2);
}

TEST_F(BookTest, PointsNeedACanvas) {
    // Taking the book out of its parent leaves no canvas above it. The conversion then logs an
    // error and returns zero instead of failing.
    panel->transform()->set_parent(nullptr, false);
    const Vec2 p = panel->transformPoint({100, 100});
    EXPECT_EQ(p, Vec2(0, 0));
    EXPECT_TRUE(log->contains("需要canvas"));
}

TEST_F(BookTest, CapturesTheScreenIntoBothPages) {
    pelumo::SceneObject* box = scene.create_object("Box", canvas);
    box->rect().set_size_delta({200, 200});
    // The box is centred 500 left of the middle, so it covers columns 360 to 560 and rows 440 to
    // 640 of the screen.
    box->rect().set_anchored_position({-500, 0});
    box->add_component<pelumo::Image>()->set_color(kGreen);
    panel->transform()->set_as_first_sibling();  // behind: the capture shows what is on top
    panel->UpdatePagesByCurrentScreen();
    ASSERT_EQ(panel->TotalPageCount(), 2);
    // Both pages share one sprite of the whole screen, so they show the same picture and not a
    // half each.
    EXPECT_EQ(panel->bookPages[0], panel->bookPages[1]);
    const auto& texture = *panel->bookPages[0]->texture;
    EXPECT_EQ(texture.width(), 1920);
    EXPECT_EQ(texture.height(), 1080);
    EXPECT_EQ(texture.pixel(960 - 500, 540), kGreen);
    // Nothing is drawn on the right, so the capture has plain black there.
    EXPECT_EQ(texture.pixel(960 + 500, 540), Color::black());
    // This rectangle is exactly the area of the box, so the middle of the part is the middle of
    // the box.
    const auto part = panel->CaptureCamera(nullptr, pelumo::Rect{360, 440, 200, 200});
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width(), 200);
    EXPECT_EQ(part->pixel(100, 100), kGreen);
}

// The fold seen in the drawn screen: where the bottom row of the turning (red) page ends.
int FoldColumn(const pelumo::Texture& shot) {
    // The bottom edge of the book is at row 1040; the scan runs four pixels inside it.
    const int y = 540 + 500 - 4;
    for (int x = 960 + 999; x >= 960; --x) {
        // The book is wider than the screen and reaches column 1959, while the last column of the
        // picture is 1919.
        if (x >= shot.width())
            continue;
        const Color c = shot.pixel(x, y);
        // The limits leave room for shading, so the red need not be pure.
        if (c.r > 0.7f && c.g < 0.3f && c.b < 0.3f)
            return x;
    }
    // With no red left on the right half, the fold counts as having reached the spine.
    return 960;
}

TEST_F(BookTest, TheFoldMovesAcrossThePageWhileItTurns) {
    Pages();
    const auto dir = std::filesystem::path(PELUMO_BINARY_DIR) / "test-output" / "book";
    std::filesystem::create_directories(dir);
    const auto rest = Shot();
    EXPECT_EQ(rest->pixel(960 + 500, 540), kRed) << "the right page at rest";
    panel->FlipRightPage();
    // The right edge of the book lies beyond any column FoldColumn can return, so the first
    // comparison has a valid start.
    int previous = 960 + 1000;
    int i = 0;
    for (double at : {0.25, 0.5, 0.75}) {
        while (pelumo::Time::time() < at * 1.0 + 1e-9) loop.run_frame();
        const auto shot = Shot();
        ASSERT_NE(shot, nullptr);
        const int fold = FoldColumn(*shot);
        EXPECT_LT(fold, previous) << "at " << at;
        previous = fold;
        // Beyond the fold at the bottom right the next page (blue) shows; the left page (its
        // own picture is the background's: none) stays clear where the turn has not reached.
        const Color corner = shot->pixel(960 + 940, 540 + 490);
        EXPECT_GT(corner.b, 0.6f) << "at " << at;
        EXPECT_LT(corner.r, 0.4f) << "at " << at;
        EXPECT_TRUE(display->screenshot((dir / ("turn-" + std::to_string(++i) + ".png")).string()));
    }
    // By the last picture the fold has to be well across the page; a fold that only crept left
    // would pass the comparisons above but not this.
    EXPECT_LT(previous, 960 + 600);
    // A turn takes about 1.15 s, so another second is enough to finish it.
    Seconds(1.0);
    EXPECT_EQ(flips, 1);
    const auto after = Shot();
    EXPECT_EQ(after->pixel(960 + 500, 540), kBlue) << "the next right page at rest";
    EXPECT_EQ(after->pixel(960 - 500, 540), kGreen) << "the turned page on the left";
}

}  // namespace
