#include "engine/audio/mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/core/log.h"

namespace pelumo {

MixerDevice::MixerDevice(const MixerDeviceOptions& options) {
    const bool forced = !options.driver.empty();
    const bool already = SDL_WasInit(SDL_INIT_AUDIO) != 0;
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
    if (forced && already && driver_ != options.driver) {
        Log::warn("sound pool: audio already runs on the \"" + driver_ + "\" driver, not \"" +
                  options.driver + "\"");
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        Log::warn(std::string("sound pool: no Ogg Vorbis decoding: ") + Mix_GetError());
    }
    const char* device = options.device.empty() ? nullptr : options.device.c_str();
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, options.buffer_frames, device,
                            0) != 0) {
        error_ = std::string("the audio device does not open: ") + Mix_GetError();
        Log::error("sound pool: " + error_ + "; running silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return;
    }
    mixer_open_ = true;
    Log::info("sound pool: audio on the \"" + driver_ + "\" driver");
}

MixerDevice::~MixerDevice() {
    if (mixer_open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pelumo
