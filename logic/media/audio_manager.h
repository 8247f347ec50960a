// `AudioManager`: the one service through which the app makes sound, on the engine's sound pool:
// background music, one-shot interface sounds, narration voices with completion callbacks, one
// voice playlist at a time, and the child's saved recordings; it keeps the four user volumes in
// the stored settings and applies them at Start.
//
// A voice's completion is not taken from the pool: each frame (Update) the waiting voices' lengths
// are counted down in frame time, and the first one found at zero completes, one per frame, so a
// voice completes on the first frame after its length and the countdown runs on while paused.
// Voices are played by key from the asset cache; a key that is not cached completes at once.
//
//   AudioManager::instance()->PlaySoundArray({"v1", "v2"}, [] { next(); });
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "logic/core/hot_callback.h"
#include "logic/core/manager_base.h"

namespace pelumo {
class AudioClip;
class SoundPool;
class VideoPlayer;
}  // namespace pelumo

namespace Hotfix::Manager {

// One playing voice someone waits for.
struct AudioData {
    int AudioID = -1;
    float Duration = 0.0f;  // seconds left
    HotCallback<const std::string&> Callback;
    std::string Path;
};

class AudioManager : public ManagerBase<AudioManager> {
public:
    using Clip = std::shared_ptr<pelumo::AudioClip>;
    // Where clips come from: `load` (asynchronous, cached when asked) and `cached` (the asset
    // cache, no load). Empty members: the asset loading service (DynamicSourceManager).
    struct ClipSource {
        HotCallback<const std::string&, bool, HotCallback<Clip>> load;
        std::function<Clip(const std::string&)> cached;
    };

    AudioManager() = default;
    void Start() override;
    void Update() override;

    // Volumes (stored settings, defaults 1, 1, 1 and 0.5).
    float GetMainVolume() const;
    float GetMusicVolume() const;
    float GetSoundVolume() const;
    float GetRecordVolume() const;
    void SetMainVolume(float v);
    void SetMusicVolume(float v);
    void SetSoundVolume(float v);
    void SetRecordVolume(float v);

    // Music and interface sounds, loaded on demand.
    void PlayBackgroundMusic(const std::string& path);
    void StopBackgroundMusic();
    void PlayUISound(const std::string& path, bool bcache);

    // Voices on the sound channel; the pool's id, or -1 when nothing plays (the callback then
    // ran already).
    int PlaySound(const Clip& clip, const std::string& path,
                  HotCallback<const std::string&> endcallback);
    int PlaySound(const std::string& path, HotCallback<> endcallback);
    int PlaySoundWithKey(const std::string& path, HotCallback<const std::string&> endcallback);
    void AsynPlaySound(const std::string& path, HotCallback<> onStartPlay, HotCallback<> callback);
    float GetArraySoundLength(const std::vector<std::string>& keys) const;

    // The voice playlist.
    void PlaySoundArray(const std::vector<std::string>& keys, HotCallback<> endcallback);
    void StopSoundArray(bool bEndWithAction);

    // Stopping.
    void StopPlayingSound(int audioID, bool bEndWithAction);
    void StopAllPlayingSound(bool bwithEndAction);
    void PauseAllSound();
    void ResumeAllSound();

    // Recordings in the persistent data folder (".wav" added when missing).
    bool CheckRecordSound(const std::string& filename) const;
    void PlaySaveRecordSound(const std::string& filename,
                             HotCallback<const std::string&> endcallback);
    void TryToStopRecordSound();

    // The app's one video player (sound on the sound channel), made on the first call.
    std::shared_ptr<pelumo::VideoPlayer> GetMediaPlayer();

    void SetClipSource(ClipSource source) { m_clips = std::move(source); }

    std::vector<AudioData> _audioActionList;
    float bgmusic_volume = 1.0f;
    float sound_volume = 1.0f;
    std::deque<std::string> cacheWaitingSounds;
    HotCallback<> cacheCallback;
    int cacheSoundID = -1;
    int cacheRecordID = -1;
    std::shared_ptr<pelumo::VideoPlayer> videoPlayer;

private:
    static pelumo::SoundPool* Pool();
    void OnAudioPlayEndWithKey(const std::string& key);
    void LoadClip(const std::string& path, bool bcache, HotCallback<Clip> done);
    Clip CachedClip(const std::string& key) const;
    // Stops the pool's item when it still plays.
    static void StopInPool(int audioID);
    float StoredVolume(const char* key, float fallback) const;
    void StoreVolume(const char* key, float value);

    ClipSource m_clips;
};

}  // namespace Hotfix::Manager
