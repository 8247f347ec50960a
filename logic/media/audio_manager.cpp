/*
 * Turns clips into pool playback, and voice lengths into completion callbacks. A clip comes either
 * from LoadClip, which answers later through a callback, or from CachedClip, which answers at
 * once. Voices pass through PlaySound, which starts the pool item and, when someone waits for its
 * end, adds an entry to _audioActionList. Update counts these entries down and runs their
 * callbacks, while the stop methods take them out early. The playlist is built on the same path:
 * each voice's completion enters OnAudioPlayEndWithKey, which starts the next waiting key.
 */
#include "logic/media/audio_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/path_utility.h"
#include "logic/data/stored_keys.h"
#include "logic/media/sample_clip.h"
#include "logic/media/sav_wav.h"
#include "engine/video/video_player.h"

namespace Hotfix::Manager {

using pelumo::Log;
using pelumo::SoundGroup;
using Keys = Data::StoredKeys;

namespace {

// Null without a platform. Reads then use their fallback and writes are logged and dropped.
pelumo::StoredSettings* settings() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->settings() : nullptr;
}

// The extension test ignores case: "rec1" becomes "rec1.wav", while "rec1.WAV" is returned
// unchanged.
std::string with_wav(std::string name) {
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The length test must come first: for a name under four characters, size() - 4 would wrap
    // around and compare would throw.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".wav") != 0)
        name += ".wav";
    return name;
}

std::filesystem::path data_folder() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? platform->device().data_folder() : std::filesystem::path();
}

}  // namespace

// The pool registered in the services wins over the current one. It is looked up on each call and
// may be null, so callers test it.
pelumo::SoundPool* AudioManager::Pool() {
    pelumo::SoundPool* pool = pelumo::Services::get().sound;
    return pool ? pool : pelumo::SoundPool::current();
}

void AudioManager::Start() {
    ManagerBase::Start();
    if (pelumo::SoundPool* pool = Pool()) {
        pool->set_master_volume(GetMainVolume());
        pool->set_volume(SoundGroup::Sound, GetSoundVolume());
        pool->set_volume(SoundGroup::Interface, GetSoundVolume());
        pool->set_volume(SoundGroup::Music, GetMusicVolume());
    } else {
        Log::error("no sound pool: the stored volumes are not applied");
    }
    // Runs with or without a pool, because this volume acts on SavWav::MultiTime instead: the
    // default 0.5 gives 5. The value just read is also written back to the stored settings.
    SetRecordVolume(GetRecordVolume());
}

// An entry is either counted down or completed in one pass, not both. With frames of 0.5 s, a 1 s
// voice reaches zero in the second frame and its callback runs in the third.
void AudioManager::Update() {
    ManagerBase::Update();
    const float dt = static_cast<float>(pelumo::Time::delta());
    for (auto it = _audioActionList.begin(); it != _audioActionList.end(); ++it) {
        if (it->Duration > 0.0f) {
            it->Duration -= dt;
        } else if (it->Callback) {
            // The entry is moved out and erased before its callback runs, since the callback may
            // start or stop voices and so change the list. The same change would invalidate the
            // iterator, hence the break.
            AudioData done = std::move(*it);
            _audioActionList.erase(it);
            done.Callback(done.Path);
            break;
        }
    }
}

// --- volumes

float AudioManager::StoredVolume(const char* key, float fallback) const {
    pelumo::StoredSettings* store = settings();
    return store ? store->get_float(key, fallback) : fallback;
}

// Saves at once, so each volume change costs a write of the settings.
void AudioManager::StoreVolume(const char* key, float value) {
    pelumo::StoredSettings* store = settings();
    if (!store) {
        Log::error(std::string("no stored settings: \"") + key + "\" is not written");
        return;
    }
    store->set_float(key, value);
    store->save();
}

float AudioManager::GetMainVolume() const {
    return StoredVolume(Keys::MainVolume, Keys::DefaultMainVolume);
}
float AudioManager::GetMusicVolume() const {
    return StoredVolume(Keys::MusicVolume, Keys::DefaultMusicVolume);
}
float AudioManager::GetSoundVolume() const {
    return StoredVolume(Keys::SoundVolume, Keys::DefaultSoundVolume);
}
float AudioManager::GetRecordVolume() const {
    return StoredVolume(Keys::RecordVolume, Keys::DefaultRecordVolume);
}

void AudioManager::SetMainVolume(float v) {
    if (pelumo::SoundPool* pool = Pool())
        pool->set_master_volume(v);
    StoreVolume(Keys::MainVolume, v);
}

// The pool gets the product of the class's own factor and the user's volume, but only the user's
// part is stored. With a factor of 0.5 and v = 0.8 the pool plays at 0.4 and 0.8 is saved.
void AudioManager::SetMusicVolume(float v) {
    if (pelumo::SoundPool* pool = Pool())
        pool->set_volume(SoundGroup::Music, bgmusic_volume * v);
    StoreVolume(Keys::MusicVolume, v);
}

// One user volume drives two pool groups, voices and interface sounds.
void AudioManager::SetSoundVolume(float v) {
    if (pelumo::SoundPool* pool = Pool()) {
        pool->set_volume(SoundGroup::Sound, sound_volume * v);
        pool->set_volume(SoundGroup::Interface, sound_volume * v);
    }
    StoreVolume(Keys::SoundVolume, v);
}

void AudioManager::SetRecordVolume(float v) {
    Tool::SavWav::MultiTime = v * 10.0f;
    StoreVolume(Keys::RecordVolume, v);
}

// --- clips

void AudioManager::LoadClip(const std::string& path, bool bcache, HotCallback<Clip> done) {
    if (m_clips.load)
        return m_clips.load(path, bcache, std::move(done));
    DynamicSourceManager::instance()->AsynGetAsset<pelumo::AudioClip>(path, std::move(done),
                                                                      bcache);
}

// Never starts a load: a clip that is not in the cache comes back null. A source set through
// SetClipSource takes precedence, as in LoadClip.
AudioManager::Clip AudioManager::CachedClip(const std::string& key) const {
    if (m_clips.cached)
        return m_clips.cached(key);
    return DynamicSourceManager::instance()->GetCacheAsset<pelumo::AudioClip>(key);
}

void AudioManager::StopInPool(int audioID) {
    pelumo::SoundPool* pool = Pool();
    if (pool && pool->is_playing(audioID))
        pool->stop(audioID);
}

// --- music and interface sounds

void AudioManager::PlayBackgroundMusic(const std::string& path) {
    LoadClip(path, false, [this, path](Clip clip) {
        if (!clip) {
            Log::error("can not find clip:" + path);
            return;
        }
        if (pelumo::SoundPool* pool = Pool())
            pool->play_music(clip, bgmusic_volume);
    });
}

void AudioManager::StopBackgroundMusic() {
    if (pelumo::SoundPool* pool = Pool())
        pool->stop_music();
}

// The sound gets no entry in _audioActionList and its id is not kept, so the stop methods for
// voices do not reach it.
void AudioManager::PlayUISound(const std::string& path, bool bcache) {
    LoadClip(path, bcache, [path](Clip clip) {
        if (!clip) {
            Log::error("can not find clip:" + path);
            return;
        }
        if (pelumo::SoundPool* pool = Pool())
            pool->play(clip, SoundGroup::Interface);
    });
}

// --- voices

int AudioManager::PlaySound(const Clip& clip, const std::string& path,
                            HotCallback<const std::string&> endcallback) {
    // A missing clip counts as finished: the callback runs inside this call, before the caller has
    // the return value.
    if (!clip) {
        if (endcallback)
            endcallback(path);
        return -1;
    }
    pelumo::SoundPool* pool = Pool();
    const int id = pool ? pool->play(clip, SoundGroup::Sound, sound_volume) : pelumo::kNoSound;
    if (!pool)
        Log::error("no sound pool: " + path + " is only timed");
    // Only voices with a callback are listed. Without a pool the entry is still added, so whoever
    // waits is called after the clip's length even though nothing is heard.
    if (endcallback)
        _audioActionList.push_back(
            AudioData{id, static_cast<float>(clip->length()), std::move(endcallback), path});
    return id;
}

int AudioManager::PlaySound(const std::string& path, HotCallback<> endcallback) {
    return PlaySoundWithKey(path, [endcallback](const std::string&) {
        if (endcallback)
            endcallback();
    });
}

int AudioManager::PlaySoundWithKey(const std::string& path,
                                   HotCallback<const std::string&> endcallback) {
    return PlaySound(CachedClip(path), path, std::move(endcallback));
}

// onStartPlay runs once loading has ended, even when it gave no clip. In that case callback
// follows immediately, because PlaySound completes a null clip at once.
void AudioManager::AsynPlaySound(const std::string& path, HotCallback<> onStartPlay,
                                 HotCallback<> callback) {
    LoadClip(path, false, [this, path, onStartPlay, callback](Clip clip) {
        if (onStartPlay)
            onStartPlay();
        PlaySound(clip, path, [callback](const std::string&) {
            if (callback)
                callback();
        });
    });
}

// Keys that are not cached add nothing: lengths of 1.5 s and 2 s with an uncached key between them
// give 3.5 s.
float AudioManager::GetArraySoundLength(const std::vector<std::string>& keys) const {
    float total = 0.0f;
    for (const std::string& key : keys)
        if (Clip clip = CachedClip(key))
            total += static_cast<float>(clip->length());
    return total;
}

// --- the playlist

void AudioManager::PlaySoundArray(const std::vector<std::string>& keys, HotCallback<> endcallback) {
    // A playlist still running is dropped without its end callback, so its remaining keys do not
    // mix with the new ones.
    if (cacheSoundID >= 0)
        StopSoundArray(false);
    if (keys.empty()) {
        Log::error("没有语音集合");
        if (endcallback)
            endcallback();
        return;
    }
    cacheWaitingSounds.insert(cacheWaitingSounds.end(), keys.begin(), keys.end());
    cacheCallback = std::move(endcallback);
    // With "a" and "b" both cached, "a" starts here and "b" waits. The end of "a" starts "b", and
    // the end of "b" finds the queue empty and runs the end callback.
    const std::string key = cacheWaitingSounds.front();
    cacheWaitingSounds.pop_front();
    cacheSoundID =
        PlaySoundWithKey(key, [this](const std::string& done) { OnAudioPlayEndWithKey(done); });
}

void AudioManager::OnAudioPlayEndWithKey(const std::string& key) {
    if (cacheWaitingSounds.empty()) {
        // Reset before the callback, so that a PlaySoundArray call made from it finds no running
        // playlist to stop.
        cacheSoundID = -1;
        if (cacheCallback) {
            HotCallback<> callback = cacheCallback;  // stays stored; the call may replace it
            callback();
        }
        Log::info(key + "语音播放结束");
        return;
    }
    const std::string next = cacheWaitingSounds.front();
    cacheWaitingSounds.pop_front();
    cacheSoundID =
        PlaySoundWithKey(next, [this](const std::string& done) { OnAudioPlayEndWithKey(done); });
}

void AudioManager::StopSoundArray(bool bEndWithAction) {
    if (cacheSoundID >= 0) {
        // The voice's own callback must not run here: it is OnAudioPlayEndWithKey and would start
        // the next waiting key.
        StopPlayingSound(cacheSoundID, false);
        cacheSoundID = -1;
    }
    cacheWaitingSounds.clear();
    // Taken out of the member before it is called, so a callback that starts a new playlist can
    // store its own without losing it.
    HotCallback<> callback = std::move(cacheCallback);
    cacheCallback = nullptr;
    if (bEndWithAction && callback)
        callback();
}

// --- stopping

void AudioManager::StopPlayingSound(int audioID, bool bEndWithAction) {
    // Searches from the newest entry back. The index is unsigned, so the test comes before the
    // decrement: three entries are visited as 2, 1, 0.
    for (std::size_t i = _audioActionList.size(); i-- > 0;) {
        if (_audioActionList[i].AudioID != audioID)
            continue;
        AudioData entry = std::move(_audioActionList[i]);
        _audioActionList.erase(_audioActionList.begin() + static_cast<std::ptrdiff_t>(i));
        StopInPool(audioID);
        entry.Duration = 0.0f;
        if (bEndWithAction && entry.Callback)
            entry.Callback(entry.Path);
        return;
    }
    Log::error("没有能找到语音：" + std::to_string(audioID));
    // A voice played without a callback has no entry, so it is stopped by its id alone.
    StopInPool(audioID);
}

void AudioManager::StopAllPlayingSound(bool bwithEndAction) {
    // The list is tested anew on each round, so voices started by the callbacks are ended too.
    // When a playlist voice ends with its action, the next cached key starts and is stopped in
    // turn.
    while (!_audioActionList.empty()) {
        AudioData entry = std::move(_audioActionList.back());
        _audioActionList.pop_back();
        StopInPool(entry.AudioID);
        entry.Duration = 0.0f;
        if (bwithEndAction && entry.Callback)
            entry.Callback(entry.Path);
    }
    // Catches voices without an entry. Music and interface sounds belong to other groups and play
    // on.
    if (pelumo::SoundPool* pool = Pool())
        pool->stop_group(SoundGroup::Sound);
}

void AudioManager::PauseAllSound() {
    if (pelumo::SoundPool* pool = Pool())
        pool->pause_all();
}

void AudioManager::ResumeAllSound() {
    if (pelumo::SoundPool* pool = Pool())
        pool->resume_all();
}

// --- recordings

bool AudioManager::CheckRecordSound(const std::string& filename) const {
    const std::filesystem::path folder = data_folder();
    if (folder.empty())
        return false;
    if (!Tool::IsSafeFileName(filename)) {
        Log::error("refused the recording file name \"" + filename + "\"");
        return false;
    }
    // With an error code, a file system failure gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / with_wav(filename), ec);
}

void AudioManager::TryToStopRecordSound() {
    if (cacheRecordID >= 0)
        StopPlayingSound(cacheRecordID, false);
    cacheRecordID = -1;
}

// The callback's argument depends on the outcome: a refused name is passed back as given, while
// later failures and normal completion pass the full URL.
void AudioManager::PlaySaveRecordSound(const std::string& filename,
                                       HotCallback<const std::string&> endcallback) {
    // The previous recording stops first, and its callback is not run.
    TryToStopRecordSound();
    if (!Tool::IsSafeFileName(filename)) {
        Log::error("refused the recording file name \"" + filename + "\"");
        if (endcallback)
            endcallback(filename);
        return;
    }
    const std::string url = Tool::PathUtility::WebRequstPersisitentPath(data_folder().string()) +
                            "/" + with_wav(filename);
    Log::error("try to load path at: " + url);
    auto finish_failed = [endcallback, url](const std::string& line) {
        Log::error(line);
        if (endcallback)
            endcallback(url);
    };
    pelumo::HttpClient* http = pelumo::Services::get().http;
    if (!http)
        return finish_failed("读取声音文件网络错误失败:no HTTP client");
    http->get(url, [this, url, endcallback, finish_failed](const pelumo::HttpResponse& reply) {
        if (reply.outcome == pelumo::HttpOutcome::HttpError)
            return finish_failed("读取声音文件失败:" + reply.error);
        if (reply.outcome == pelumo::HttpOutcome::NetworkError)
            return finish_failed("读取声音文件网络错误失败:" + reply.error);
        const auto* bytes = reinterpret_cast<const std::byte*>(reply.body.data());
        Clip clip = pelumo::AudioClip::from_bytes(std::span(bytes, reply.body.size()),
                                                  std::filesystem::path(url).stem().string());
        if (!clip)
            return finish_failed("没有声音资源：" + url);
        pelumo::SoundPool* pool = Pool();
        // Without a pool the id is -1, but the entry below still calls back after the clip's
        // length.
        cacheRecordID = pool ? pool->play(clip, SoundGroup::Sound, sound_volume) : -1;
        if (endcallback)
            _audioActionList.push_back(
                AudioData{cacheRecordID, static_cast<float>(clip->length()), endcallback, url});
    });
}

// --- video

std::shared_ptr<pelumo::VideoPlayer> AudioManager::GetMediaPlayer() {
    // The pool and frame loop are read once, at creation; later calls return the same player.
    if (!videoPlayer) {
        pelumo::VideoPlayerOptions options;
        options.sound = Pool();
        options.sound_group = SoundGroup::Sound;
        videoPlayer = std::make_shared<pelumo::VideoPlayer>("VideoPlayer", options,
                                                            pelumo::Services::get().loop);
    }
    return videoPlayer;
}

}  // namespace Hotfix::Manager
