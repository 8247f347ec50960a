/*
 * Translates the argument list into an Options record with CLI11. The options are bound to fields,
 * so parsing fills the record directly and those not given keep their defaults. The result holds
 * either the options or a message with an exit code: 0 for help, 2 for a bad command line.
 */
#include "app/cli/options.h"

#include <CLI/CLI.hpp>

namespace pelumo::app {

ParsedOptions parse_options(const std::vector<std::string>& args) {
    Options o;
    CLI::App cli{"pelumo: classical Chinese reading for children", "pelumo"};
    double fixed_dt = 0.0;
    cli.add_flag("--headless", o.headless, "no window: offscreen rendering, dummy audio");
    cli.add_flag("--fullscreen", o.fullscreen, "open the window full screen");
    cli.add_flag("--sample-scene", o.sample_scene,
                 "open the sample scene instead of the start screen");
    // Bound to a local, because the Options field must stay empty when the option is absent; its
    // count decides that after parsing. Zero and negative steps are rejected.
    auto* dt = cli.add_option("--fixed-dt", fixed_dt,
                              "simulated clock: every frame advances time by S seconds")
                   ->check(CLI::PositiveNumber);
    cli.add_option("--script", o.script, "drive the app from a script FILE ('-': standard input)");
    cli.add_option("--data-dir", o.data_dir, "persistent data folder");
    cli.add_option("--cache-dir", o.cache_dir, "temporary cache folder");
    cli.add_option("--config", o.config_file, "JSON configuration file")->check(CLI::ExistingFile);
    cli.add_option("--server", o.server, "point every base address at one reference server URL");
    cli.add_option("--ca-file", o.ca_file, "CA certificates for verifying TLS peers")
        ->check(CLI::ExistingFile);
    cli.add_option("--code-loading", o.code_loading,
                   "run the logic linked into the app, or load it as a downloaded code module")
        ->check(CLI::IsMember({"linked", "module"}));
    cli.add_option("--module-key", o.module_key,
                   "the Ed25519 public key (64 hex digits) a code module must be signed with");
    cli.add_option("--log", o.log_file, "also write the log to FILE");
    cli.add_option("--microphone", o.microphone,
                   "the microphone hears FILE (raw 32-bit float mono 44100 Hz samples); sound "
                   "output then goes to $SDL_DISKAUDIOFILE or nowhere")
        ->check(CLI::ExistingFile);

    // CLI11's vector overload takes the arguments last first. {pelumo, --script, a} becomes {a,
    // --script, pelumo}, and dropping the back element removes the program name.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    if (!reversed.empty())
        reversed.pop_back();  // the program name
    ParsedOptions out;
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
        // would end with code 2.
        out.message = cli.help();
        return out;
    } catch (const CLI::ParseError& e) {
        out.exit_code = 2;
        out.message = std::string(e.what()) + "\nRun with --help for the options.";
        return out;
    }
    if (dt->count() > 0)
        o.fixed_dt = fixed_dt;
    out.options = std::move(o);
    return out;
}

}  // namespace pelumo::app
