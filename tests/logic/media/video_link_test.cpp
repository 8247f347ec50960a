// The shared video player's listeners and the video files in the temporary cache folder: each
// link adds and removes only its own listener; only plain file names are taken for a video; a
// video is written whole from its cached asset, again when the content has a different one, and
// not at all when the asset is missing.
#include <gtest/gtest.h>

#include "logic/assets/logic_fixture.h"
#include "logic/media/audio_manager.h"
#include "logic/media/video_link.h"

namespace {

namespace fs = std::filesystem;
using Hotfix::Manager::AudioManager;
using Hotfix::Manager::VideoPlayerLink;
using pelumo::VideoEvent;
using pelumo::VideoPlayer;

class VideoLink : public pelumo::logic_test::LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        pelumo::logic_test::WritePack(temp / "pack", {{"clip", "", "text", "0123456789"}});
        StartEngine(temp / "pack");
        auto* sources = Hotfix::Manager::DynamicSourceManager::instance();
        bool cached = false;
        sources->AsynGetAsset<pelumo::TextAsset>(
            "clip", [&](std::shared_ptr<pelumo::TextAsset>) { cached = true; }, true);
        ASSERT_TRUE(RunUntil([&] { return cached; }));
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(VideoLink, EachLinkAddsAndRemovesOnlyItsOwnListener) {
    std::shared_ptr<VideoPlayer> player = AudioManager::instance()->GetMediaPlayer();
    std::vector<std::string> heard;
    VideoPlayerLink first, second;
    first.Attach([&](VideoPlayer&, VideoEvent) { heard.push_back("first"); });
    second.Attach([&](VideoPlayer&, VideoEvent) { heard.push_back("second"); });
    EXPECT_EQ(player->listener_count(), 2u);
    // Attaching again replaces the link's own listener, not the other one.
    first.Attach([&](VideoPlayer&, VideoEvent) { heard.push_back("first again"); });
    EXPECT_EQ(player->listener_count(), 2u);
    player->open((temp / "none.mp4").string());
    ASSERT_TRUE(RunUntil([&] { return player->state() == VideoPlayer::State::Failed; }, 500));
    EXPECT_EQ(heard, (std::vector<std::string>{"second", "first again"}));
    first.Detach();
    first.Detach();
    EXPECT_EQ(player->listener_count(), 1u);
    {
        VideoPlayerLink third;
        third.Attach([](VideoPlayer&, VideoEvent) {});
        EXPECT_EQ(player->listener_count(), 2u);
    }
    EXPECT_EQ(player->listener_count(), 1u) << "a link that goes keeps its listener";
    EXPECT_TRUE(second.Attached());
}

TEST_F(VideoLink, OnlyPlainFileNamesAreTakenForVideos) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"1004_1004_5_1_video", true},
        {"clip.mp4", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../clip", false},
        {"a/b", false},
        {"/tmp/clip", false},
        {"a\\b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = Hotfix::Manager::VideoCachePath(c.name);
        EXPECT_EQ(path.has_value(), c.taken);
        if (path) {
            EXPECT_EQ(*path, temp / "cache" / c.name);
        }
    }
}

TEST_F(VideoLink, AVideoIsWrittenWholeFromItsAssetAndAgainWhenTheContentChanged) {
    const fs::path path = *Hotfix::Manager::VideoCachePath("1001_clip");
    EXPECT_FALSE(Hotfix::Manager::VideoFileCurrent(path, "clip"));
    ASSERT_TRUE(Hotfix::Manager::WriteVideoFile(path, "clip"));
    EXPECT_EQ(Read(path), "0123456789");
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_TRUE(Hotfix::Manager::VideoFileCurrent(path, "clip"));
    // A file left by another version of the content (or cut short) is not the video.
    pelumo::logic_test::WriteFile(path, "01234");
    EXPECT_FALSE(Hotfix::Manager::VideoFileCurrent(path, "clip"));

    const fs::path missing = *Hotfix::Manager::VideoCachePath("1001_gone");
    EXPECT_FALSE(Hotfix::Manager::WriteVideoFile(missing, "gone"));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(log->contains("没有视频资源：gone"));
}

}  // namespace
