/*
 * Shows a player's texture as the image's sprite. refresh() compares the texture with the one last
 * shown and rebuilds the sprite on a change; without a texture it turns the image transparent.
 */
#include "engine/video/video_display.h"

#include "engine/scene/component_registry.h"
#include "engine/video/video_player.h"

namespace pelumo {

VideoDisplay::VideoDisplay() {
    set_preserve_aspect(true);
    set_color(Color::white().with_alpha(0.0f));
}

void VideoDisplay::set_player(std::weak_ptr<VideoPlayer> player) {
    player_ = std::move(player);
    refresh();
}

void VideoDisplay::refresh() {
    const auto player = player_.lock();
    const std::shared_ptr<Texture> texture = player ? player->texture() : nullptr;
    if (!texture) {
        // texture_ doubles as the mark that something is shown, so the clearing happens once.
        if (texture_) {
            set_sprite(nullptr);
            set_color(color().with_alpha(0.0f));
            texture_ = nullptr;
        }
        return;
    }
    // The player writes new pixels into the same texture, so the sprite stays valid until the
    // object or its size changes.
    if (texture.get() == texture_ && texture->width() == width_ && texture->height() == height_)
        return;
    texture_ = texture.get();
    width_ = texture->width();
    height_ = texture->height();
    set_sprite(Sprite::whole(texture, texture->name()));
    set_color(color().with_alpha(1.0f));
}

void register_video_components() {
    ComponentRegistry::global().add<VideoDisplay>(std::string(VideoDisplay::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so the display is
// known before any template is read.
const bool registered = [] {
    register_video_components();
    return true;
}();
}  // namespace

}  // namespace pelumo
