/*
 * Brings up SDL audio and lets its audio thread pull sound from mixer_. The constructor starts the
 * subsystem, opens the device with this object as the callback's data and unpauses it; from then
 * on SDL calls fill() for each buffer. A failure on the way leaves device_ at 0 and error_ set, so
 * the destructor only undoes the steps that succeeded.
 */
#include "engine/audio/mixer_device.h"

#include <span>

#include "engine/core/log.h"

namespace pelumo {

MixerDevice::MixerDevice(const MixerDeviceOptions& options, int channels) : mixer_(channels) {
    const bool forced = !options.driver.empty();
    // Has to be asked before SDL_InitSubSystem, after which the answer would be yes in either
    // case.
    const bool already = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    // SDL reads this hint only when audio first starts, so it is set just around that call and
    // then reset, leaving later starts elsewhere unaffected.
    if (forced)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.driver.c_str(), SDL_HINT_OVERRIDE);
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (forced)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!subsystem_) {
        error_ = std::string("the audio subsystem does not start: ") + SDL_GetError();
        Log::error("sound pool: " + error_ + "; running silent");
        return;
    }
    if (const char* name = SDL_GetCurrentAudioDriver())
        driver_ = name;
    // With audio already running the forced name had no effect; the pool plays on through the
    // running driver.
    if (forced && already && driver_ != options.driver) {
        Log::warn("sound pool: audio already runs on the \"" + driver_ + "\" driver, not \"" +
                  options.driver + "\"");
    }
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = static_cast<Uint16>(options.buffer_frames);
    want.callback = &MixerDevice::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    const char* device = options.device.empty() ? nullptr : options.device.c_str();
    // No changes allowed: SDL converts the fixed format to whatever the device takes.
    device_ = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
    if (device_ == 0) {
        error_ = std::string("the audio device does not open: ") + SDL_GetError();
        Log::error("sound pool: " + error_ + "; running silent");
        // Gives back this object's count on the subsystem; clearing the flag keeps the destructor
        // from doing it twice.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return;
    }
    // SDL opens devices paused, so fill() is not called before this line.
    SDL_PauseAudioDevice(device_, 0);
    Log::info("sound pool: audio on the \"" + driver_ + "\" driver");
}

MixerDevice::~MixerDevice() {
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);  // waits for the audio thread
    if (subsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on SDL's audio thread with the device lock held, which is what a Locked handle excludes.
// `len` is in bytes: 1024 stereo frames are 4096 bytes, so 2048 samples go to the mixer.
void SDLCALL MixerDevice::fill(void* self, Uint8* stream, int len) {
    auto* device = static_cast<MixerDevice*>(self);
    const auto samples = static_cast<std::size_t>(len) / sizeof(std::int16_t);
    device->mixer_.mix(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), samples));
}

}  // namespace pelumo
