/*
 * Picks the microphone's driver and device from the command line; a sample file also redirects the
 * sound output to the same driver.
 */
#include "app/cli/microphone_input.h"

#include <cstdlib>

namespace pelumo::app {

MicrophoneOptions microphone_options(const Options& options, SoundPoolOptions& sound) {
    MicrophoneOptions mic;
    if (!options.microphone.empty()) {
        const char* out = std::getenv("SDL_DISKAUDIOFILE");
        // Holds in a --headless run too, because the microphone file is tested first.
        sound.headless = false;
        sound.device.driver = "disk";
        sound.device.device = out && *out ? out : "/dev/null";
        mic.driver = "disk";
        mic.device = options.microphone;
    } else if (options.headless) {
        mic.present = false;
    }
    return mic;
}

}  // namespace pelumo::app
