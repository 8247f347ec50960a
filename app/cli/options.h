// The command line of `pelumo`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelumo::app {

struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool sample_scene = false;  // open the sample scene instead of the start screen
    std::optional<double> fixed_dt;
    std::string script;  // a file, "-" for standard input, empty for none
    std::string data_dir;
    std::string cache_dir;
    std::string config_file;
    std::string server;
    std::string ca_file;
    std::string code_loading;  // "linked" or "module"; empty: the configuration's
    std::string module_key;    // the code module's public key; empty: the configuration's
    std::string log_file;
    // Raw 32-bit float mono 44100 Hz samples that the microphone hears (SDL's disk driver).
    std::string microphone;
};

struct ParsedOptions {
    std::optional<Options> options;  // empty when the run should end with `exit_code`
    int exit_code = 0;
    std::string message;  // help text or the error, for standard output or error
};

ParsedOptions parse_options(const std::vector<std::string>& args);

}  // namespace pelumo::app
