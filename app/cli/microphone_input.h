// Where the run's microphone listens: the device's default input, none in a headless run, or a
// file of samples given with --microphone, read through SDL's disk audio driver. The disk driver
// then also carries the sound output, to $SDL_DISKAUDIOFILE (or nowhere), since SDL runs one
// audio driver at a time.
#pragma once

#include "app/cli/options.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sound_pool.h"

namespace pelumo::app {

// Adjusts `sound` for a microphone file and returns the microphone's options.
MicrophoneOptions microphone_options(const Options& options, SoundPoolOptions& sound);

}  // namespace pelumo::app
