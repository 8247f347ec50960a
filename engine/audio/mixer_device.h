// The audio device behind the sound pool: SDL's audio subsystem on the chosen driver and
// SDL2_mixer opened on it in one fixed output format (44100 Hz, signed 16-bit, stereo), so
// decoded clips stay valid from one opening to the next. The same code serves every driver:
// the platform's own, "dummy" for headless runs (the device consumes sound in real time and
// outputs nothing), "disk" to write the mixed output to a file. When the device cannot be
// opened the failure is logged and open() is false; nothing else breaks.
#pragma once

#include <string>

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
    static constexpr int kFrequency = 44100;
    static constexpr int kChannels = 2;

    explicit MixerDevice(const MixerDeviceOptions& options);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    bool open() const { return mixer_open_; }
    // The SDL audio driver in use ("" when the subsystem did not start).
    const std::string& driver() const { return driver_; }
    // Why the device is not open.
    const std::string& error() const { return error_; }

private:
    bool subsystem_ = false;
    bool mixer_open_ = false;
    std::string driver_;
    std::string error_;
};

}  // namespace pelumo
