// Page-turn geometry on a 2000 x 1000 book: its fixed points, the corner kept on both circles,
// the fold where it meets the bottom edge, the automatic paths, the release decision and the
// stepped motion after it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pagecurl/page_curl_geometry.h"

namespace pelumo {
namespace {

// Each page is 1000 x 1000, half the book's width. The origin is the middle of the book and y
// grows upward, so the spine is x = 0 and the bottom edge y = -500.
const BookFrame kBook = BookFrame::of_size(2000, 1000);

// An eps of 0 demands exact equality. The text in what tells the points apart in a failure,
// because the reported line is the one in here and not the caller's.
void expect_near(Vec2 got, Vec2 want, float eps, const char* what) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
}

TEST(CurlGeometry, FixedPointsOfTheBook) {
    expect_near(kBook.sb, {0, -500}, 0, "sb");
    expect_near(kBook.st, {0, 500}, 0, "st");
    expect_near(kBook.ebr, {1000, -500}, 0, "ebr");
    expect_near(kBook.ebl, {-1000, -500}, 0, "ebl");
    EXPECT_FLOAT_EQ(kBook.radius1, 1000);
    // The diagonal of one page: sqrt(1000 * 1000 + 1000 * 1000).
    EXPECT_NEAR(kBook.radius2, 1414.2136f, 1e-3f);
}

TEST(CurlGeometry, CornerStaysWithinBothCircles) {
    struct Case {
        const char* name;
        Vec2 follow;
        Vec2 corner;
    };
    // The width circle keeps the direction from sb: (-3000, 3000) lies (-3000, 3500) from sb,
    // 4609.77 long, which shrinks to (-650.79, 759.26) and gives y = 259.26. The distance from st
    // is limited after that: (0, -5000) first becomes (0, -1500), still 2000 from st, and ends at
    // y = 500 - 1414.21 = -914.21.
    const Case cases[] = {
        {"inside: the point itself", {300, -200}, {300, -200}},
        {"far right: on the page-width circle", {5000, -500}, {1000, -500}},
        {"far up: on the page-width circle", {0, 5000}, {0, 500}},
        {"up left: on the page-width circle", {-3000, 3000}, {-650.791f, 259.256f}},
        {"far below: the diagonal circle around the top is nearer", {0, -5000}, {0, -914.214f}},
        {"below right: first on the width circle, then pulled to the diagonal one",
         {3000, -4000},
         {490.656f, -826.370f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 got = curl_corner_position(kBook, c.follow);
        expect_near(got, c.corner, 0.01f, "corner");
        // Corners placed on a circle may miss it by float rounding, hence the slack of 0.01.
        EXPECT_LE((got - kBook.sb).length(), kBook.radius1 + 0.01f);
        EXPECT_LE((got - kBook.st).length(), kBook.radius2 + 0.01f);
    }
}

TEST(CurlGeometry, FoldMeetsTheBottomEdgeAndStopsAtTheSpine) {
    Vec2 t1;
    // The fold is the perpendicular bisector of the corner and its resting place. Their midpoint
    // is (950, -475) and the fold is at right angles to (100, -50), so it reaches y = -500 at x =
    // 937.5. The angle is that of the direction from the midpoint to this foot, (-12.5, -25).
    const float angle = curl_clip_angle(kBook, {900, -450}, kBook.ebr, t1);
    expect_near(t1, {937.5f, -500}, 1e-3f, "t1");
    EXPECT_NEAR(angle, -116.565f, 1e-3f);
    // A corner carried past the spine puts the fold's foot on the spine, not beyond it.
    curl_clip_angle(kBook, {-900, 300}, kBook.ebr, t1);
    // Without the clamp the bisector would meet the bottom edge at about x = -118.4.
    expect_near(t1, {0, -500}, 1e-3f, "clamped t1");
    curl_clip_angle(kBook, {900, 300}, kBook.ebl, t1);
    expect_near(t1, {0, -500}, 1e-3f, "clamped t1, left page");
}

TEST(CurlGeometry, LayoutsOfBothDirections) {
    const CurlLayout r = curl_layout(kBook, FlipType::RightToLeft, {900, -450});
    // The clip rotation is the fold angle plus 90 degrees, -116.565 + 90. The face turns by twice
    // that, and its local rotation is what remains after taking off the clip's.
    EXPECT_NEAR(r.clip_rotation, -26.565f, 1e-3f);
    EXPECT_NEAR(r.face_rotation, -53.130f, 1e-3f);
    EXPECT_NEAR(r.face_local_rotation, -26.565f, 1e-3f);
    // The corner lies on the kept side of the fold, the resting corner beyond it.
    EXPECT_GT((r.corner - r.fold_bottom).dot(r.keep_normal), 0);
    EXPECT_LT((kBook.ebr - r.fold_bottom).dot(r.keep_normal), 0);

    const CurlLayout l = curl_layout(kBook, FlipType::LeftToRight, {-900, -450});
    expect_near(l.fold_bottom, {-937.5f, -500}, 1e-3f, "t1");
    EXPECT_NEAR(l.clip_rotation, 26.565f, 1e-3f);
    // The remainder makes angles a full turn apart equal, so 53.130 and -306.870 both pass.
    EXPECT_NEAR(std::remainder(l.face_rotation - 53.130f, 360.0f), 0, 1e-3f);
    EXPECT_GT((l.corner - l.fold_bottom).dot(l.keep_normal), 0);
    EXPECT_LT((kBook.ebl - l.fold_bottom).dot(l.keep_normal), 0);
}

TEST(CurlGeometry, AutomaticRightTurnPath) {
    const CurlPath p = curl_auto_path(kBook, FlipType::RightToLeft, 1.0f, 40);
    expect_near(p.start, {900, -450}, 1e-3f, "start");
    ASSERT_EQ(p.steps.size(), 40u);
    EXPECT_FLOAT_EQ(p.step_time, 0.025f);
    expect_near(p.steps[0], {900, -450}, 1e-3f, "first step");
    expect_near(p.steps[20], {0, 0}, 1e-3f, "through the middle at the spine");
    // The height follows -450 * (x / 900)^2, here -450 * 0.9025. The far end at x = -900 is not
    // itself a step.
    expect_near(p.steps[39], {-855, -406.125f}, 1e-2f, "last step");
    // Even spacing in x: 1800 units over 40 steps.
    for (std::size_t i = 1; i < p.steps.size(); ++i)
        EXPECT_NEAR(p.steps[i - 1].x - p.steps[i].x, 45, 1e-3f) << i;
    // Ending near the left corner, the release completes the turn.
    const CurlLayout end = curl_layout(kBook, FlipType::RightToLeft, p.steps.back());
    EXPECT_TRUE(curl_release_goes_forward(kBook, FlipType::RightToLeft, end.corner));
}

TEST(CurlGeometry, AutomaticLeftTurnIsTheMirror) {
    const CurlPath p = curl_auto_path(kBook, FlipType::LeftToRight, 1.0f, 40);
    expect_near(p.start, {-900, -450}, 1e-3f, "start");
    expect_near(p.steps[20], {0, 0}, 1e-3f, "middle");
    expect_near(p.steps[39], {855, -406.125f}, 1e-2f, "last");
    const CurlLayout end = curl_layout(kBook, FlipType::LeftToRight, p.steps.back());
    EXPECT_TRUE(curl_release_goes_forward(kBook, FlipType::LeftToRight, end.corner));
}

TEST(CurlGeometry, ReleaseNearTheStartFallsBackInSixSteps) {
    EXPECT_FALSE(curl_release_goes_forward(kBook, FlipType::RightToLeft, {700, -300}));
    EXPECT_TRUE(curl_release_goes_forward(kBook, FlipType::RightToLeft, {-100, -300}));
    EXPECT_FALSE(curl_release_goes_forward(kBook, FlipType::LeftToRight, {-700, -300}));
    EXPECT_TRUE(curl_release_goes_forward(kBook, FlipType::LeftToRight, {100, -300}));

    // The counts fit one step per 0.025 s: 0.15 s gives 6, while 0.01 s is too short for any.
    EXPECT_EQ(curl_tween_step_count(0.15f), 6);
    EXPECT_EQ(curl_tween_step_count(0.1f), 4);
    EXPECT_EQ(curl_tween_step_count(0.01f), 0);
    // The start is not repeated in the result: each step adds (50, -33.333), a sixth of the way,
    // and the sixth lands on the target.
    const auto steps = curl_tween_steps({700, -300}, kBook.ebr, 0.15f);
    ASSERT_EQ(steps.size(), 6u);
    expect_near(steps[0], {750, -333.333f}, 1e-2f, "first step");
    expect_near(steps.back(), kBook.ebr, 1e-2f, "ends on the corner");
}

}  // namespace
}  // namespace pelumo
