// Video display: an image that shows a video player's current picture, keeping the video's
// aspect inside its rectangle (the rest stays clear). Attach a player with set_player(); the
// display follows its texture every frame (late, after the player has advanced), and shows
// nothing while the player has no picture.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ui/image.h"

namespace pelumo {

class VideoPlayer;

class VideoDisplay : public Image {
public:
    static constexpr std::string_view kTypeName = "VideoDisplay";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kLateFrame; }

    VideoDisplay();

    // The player is not owned; detach (null) before it goes.
    void set_player(std::weak_ptr<VideoPlayer> player);
    std::shared_ptr<VideoPlayer> player() const { return player_.lock(); }

    // Takes the player's picture now (also done every frame).
    void refresh();
    void late_update() override { refresh(); }

private:
    std::weak_ptr<VideoPlayer> player_;
    const Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Registers the display for templates.
void register_video_components();

}  // namespace pelumo
