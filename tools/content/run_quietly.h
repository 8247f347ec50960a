// Running the external programs the content build uses (espeak-ng, ffmpeg): the arguments are
// passed to the program directly, never through a shell, and its output is discarded.
#pragma once

#include <string>
#include <vector>

namespace Tool {

// Runs `args` (args[0] looked up on PATH) with standard output and error discarded; the exit
// status, or -1 when it could not run or did not exit normally.
int run_quietly(const std::vector<std::string>& args);

}  // namespace Tool
