/*
 * Links a panel to the shared video player and puts video assets on disk as files it can read. The
 * link pairs a weak player reference with a listener id, and both are set and cleared together.
 * The file functions build on each other: a checked path, a test whether the file is current, then
 * the write.
 */
#include "logic/media/video_link.h"

#include <fstream>
#include <system_error>

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::Manager {

namespace fs = std::filesystem;

// Detaching first means a failed attach leaves the link empty instead of tied to the old listener.
// The link itself does not keep the player alive.
std::shared_ptr<pelumo::VideoPlayer> VideoPlayerLink::Attach(Listener listener) {
    Detach();
    AudioManager* audio = AudioManager::instance();
    std::shared_ptr<pelumo::VideoPlayer> player = audio ? audio->GetMediaPlayer() : nullptr;
    if (!player)
        return nullptr;
    m_player = player;
    m_id = player->add_listener(std::move(listener));
    return player;
}

// Locking holds the player for the length of the removal. Clearing both fields lets this be called
// repeatedly, as the destructor does after an explicit Detach.
void VideoPlayerLink::Detach() {
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_player.lock(); player && m_id != 0)
        player->remove_listener(m_id);
    m_player.reset();
    m_id = 0;
}

std::optional<fs::path> VideoCachePath(const std::string& fileName) {
    const fs::path name(fileName);
    // "intro.mp4" passes and "a/intro.mp4" has a parent path. The backslash is searched for
    // separately because std::filesystem treats it as an ordinary character outside Windows.
    if (fileName.empty() || name.has_parent_path() || name.has_root_path() || fileName == "." ||
        fileName == ".." || fileName.find('\\') != std::string::npos) {
        pelumo::Log::error("视频文件名不对：" + fileName);
        return std::nullopt;
    }
    pelumo::Platform* platform = pelumo::Services::get().platform;
    // An empty folder is refused too, since joining it would give a path relative to the working
    // directory.
    if (!platform || platform->device().cache_folder().empty()) {
        pelumo::Log::error("没有临时缓存目录，视频放不了：" + fileName);
        return std::nullopt;
    }
    return platform->device().cache_folder() / name;
}

namespace {

std::shared_ptr<pelumo::TextAsset> VideoAsset(const std::string& resPath) {
    return DynamicSourceManager::instance()->GetCacheAsset<pelumo::TextAsset>(resPath);
}

}  // namespace

bool VideoFileCurrent(const fs::path& path, const std::string& resPath) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A missing or unreadable file ends here and counts as not current.
    if (ec)
        return false;
    std::shared_ptr<pelumo::TextAsset> asset = VideoAsset(resPath);
    // Without the asset there is nothing newer to write: the file on the device is the video.
    return !asset || asset->bytes().size() == size;
}

bool WriteVideoFile(const fs::path& path, const std::string& resPath) {
    std::shared_ptr<pelumo::TextAsset> asset = VideoAsset(resPath);
    if (!asset) {
        pelumo::Log::error("没有视频资源：" + resPath);
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const auto bytes = asset->bytes();
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Brings write errors to light before the stream is tested; a failed open is caught by the
        // same test.
        out.flush();
        if (!out) {
            // Closed first, as some platforms will not delete an open file.
            out.close();
            fs::remove(part, ec);
            pelumo::Log::error("视频文件写不进去：" + path.string());
            return false;
        }
    }
    // The stream is closed by now, and an existing file at the path is replaced.
    fs::rename(part, path, ec);
    if (ec) {
        fs::remove(part, ec);
        pelumo::Log::error("视频文件写不进去：" + path.string());
        return false;
    }
    return true;
}

}  // namespace Hotfix::Manager
