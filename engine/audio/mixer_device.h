// The audio device behind the sound pool: SDL's audio subsystem on the chosen driver, one output
// device opened in a fixed format (44100 Hz, signed 16-bit, stereo; SDL converts to what the
// hardware takes), so decoded clips stay valid from one opening to the next, and the pool's
// VoiceMixer, which SDL's audio thread calls for every buffer. The same code serves every
// driver: the platform's own, "dummy" for headless runs (the device consumes sound in real time
// and outputs nothing), "disk" to write the mixed output to a file. When the device cannot be
// opened the failure is logged and open() is false; nothing else breaks.
#pragma once

#include <SDL.h>

#include <string>

#include "engine/audio/voice_mixer.h"

namespace pelumo {

struct MixerDeviceOptions {
    // SDL audio driver by name; empty: SDL's choice (SDL_AUDIODRIVER or the platform's first).
    std::string driver;
    // Output device name; empty for the driver's default (the disk driver takes a file path).
    std::string device;
    // Sample frames per device buffer.
    int buffer_frames = 1024;
};

class MixerDevice {
public:
    static constexpr int kFrequency = VoiceMixer::kFrequency;
    static constexpr int kChannels = 2;

    // The device plays `channels` mixer channels.
    MixerDevice(const MixerDeviceOptions& options, int channels);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    bool open() const { return device_ != 0; }
    // The SDL audio driver in use ("" when the subsystem did not start).
    const std::string& driver() const { return driver_; }
    // Why the device is not open.
    const std::string& error() const { return error_; }

    // The mixer, held against the audio thread while the handle lives. Only when open().
    class Locked {
    public:
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        ~Locked() { SDL_UnlockAudioDevice(device_); }
        VoiceMixer* operator->() const { return &mixer_; }

    private:
        friend class MixerDevice;
        Locked(SDL_AudioDeviceID device, VoiceMixer& mixer) : device_(device), mixer_(mixer) {
            SDL_LockAudioDevice(device_);
        }
        SDL_AudioDeviceID device_;
        VoiceMixer& mixer_;
    };
    Locked mixer() { return Locked(device_, mixer_); }
    const VoiceMixer& mixer_unlocked() const { return mixer_; }

private:
    static void SDLCALL fill(void* self, Uint8* stream, int len);

    VoiceMixer mixer_;
    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::string driver_;
    std::string error_;
};

}  // namespace pelumo
