// How a panel uses the app's one video player (`AudioManager::GetMediaPlayer()`), and where the
// file it plays from lives.
//
// `VideoPlayerLink`: the player is shared by every panel that shows a video, so each panel keeps
// its own listener on it and only ever removes that one: Attach replaces this link's earlier
// listener (never another panel's), Detach removes it, and the link detaches itself when it goes.
//
//   m_link.Attach([self](pelumo::VideoPlayer& p, pelumo::VideoEvent e) {
//       if (auto* panel = self.get()) panel->OnVideoEvent(p, e);
//   });
//
// Videos come as cached assets of raw bytes; the player reads files, so a video is written once
// into the temporary cache folder under the name the chapter gives it (`VideoCachePath`,
// `WriteVideoFile`).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/video/video_player.h"

namespace Hotfix::Manager {

class VideoPlayerLink {
public:
    using Listener = std::function<void(pelumo::VideoPlayer&, pelumo::VideoEvent)>;

    VideoPlayerLink() = default;
    ~VideoPlayerLink() { Detach(); }
    VideoPlayerLink(const VideoPlayerLink&) = delete;
    VideoPlayerLink& operator=(const VideoPlayerLink&) = delete;

    // Takes the shared player and listens to it with `listener`, instead of this link's earlier
    // listener. Null when there is no player (no audio service).
    std::shared_ptr<pelumo::VideoPlayer> Attach(Listener listener);
    // Removes this link's listener from the player, when it still has one there.
    void Detach();
    bool Attached() const { return m_id != 0 && !m_player.expired(); }
    // The player this link listens to, or null.
    std::shared_ptr<pelumo::VideoPlayer> Player() const { return m_player.lock(); }

private:
    std::weak_ptr<pelumo::VideoPlayer> m_player;
    pelumo::VideoPlayer::ListenerId m_id = 0;
};

// Where the video `fileName` is kept in the temporary cache folder. The name comes with the
// downloaded chapter data, so only a plain file name is taken (no folder part, not "." or
// ".."); anything else, or no cache folder, logs an error and gives nothing.
std::optional<std::filesystem::path> VideoCachePath(const std::string& fileName);

// Whether `path` holds the cached video asset `resPath` already (a file of the asset's size; a
// file of another size is left from an earlier version of the content).
bool VideoFileCurrent(const std::filesystem::path& path, const std::string& resPath);

// Writes the bytes of the cached asset `resPath` to `path`, through a temporary file renamed
// into place, so an interrupted write never leaves half a video under the name. False (logged)
// when the asset is not cached or the file cannot be written.
bool WriteVideoFile(const std::filesystem::path& path, const std::string& resPath);

}  // namespace Hotfix::Manager
