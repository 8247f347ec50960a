// The video display shows the player's picture with the video's aspect kept.
#include "engine/video/video_display.h"

#include "engine/ui/ui_fixture.h"
#include "engine/video/video_fixtures.h"
#include "engine/video/video_player.h"

namespace pelumo {
namespace {

using VideoDisplayTest = testing::UiFixture;

// The order matters here: the player is set while it has nothing open, so there is no sprite and
// alpha is 0. Once open and update have given the player a picture, refresh brings it into the
// display.
TEST_F(VideoDisplayTest, FollowsThePlayersPictureKeepingItsAspect) {
    testing::TempDir dir;
    const std::string file = testing::make_video(dir, "clip.mp4");
    VideoPlayerOptions o;
    o.follow_clock = true;
    auto player = std::make_shared<VideoPlayer>("VideoPlayer", o);
    SceneObject* obj = scene.create_object("Video", canvas);
    // The clip is 160 x 90, so the square's width sets the limit: 400 / 160 = 2.5 and 90 * 2.5 =
    // 225.
    obj->rect().set_size_delta({400, 400});
    auto* display = obj->add_component<VideoDisplay>();
    display->set_player(player);
    EXPECT_EQ(display->sprite(), nullptr);
    EXPECT_EQ(display->alpha(), 0.0f) << "nothing drawn without a picture";
    player->open(file);
    player->update(0.02);
    display->refresh();
    ASSERT_NE(display->sprite(), nullptr);
    EXPECT_EQ(display->sprite()->texture, player->texture());
    EXPECT_EQ(display->alpha(), 1.0f);
    const Rect drawn = display->drawn_rect();  // 16:9 in a square: full width, 225 high
    EXPECT_FLOAT_EQ(drawn.width, 400);
    EXPECT_FLOAT_EQ(drawn.height, 225);
    // An empty pointer detaches the player, and the sprite must be gone without another refresh.
    display->set_player({});
    EXPECT_EQ(display->sprite(), nullptr);
}

}  // namespace
}  // namespace pelumo
