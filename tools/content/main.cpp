// pelumo-content: builds content packs (catalogue and bundles) from a source tree and checks
// sources. "pelumo-content build SRC OUT" writes the pack; "pelumo-content check SRC" only checks.
// A bad source is reported as "FILE: what is wrong", and the exit status is 1.
// "pelumo-content draw X.pic.json X.png" draws one picture source, to look at while writing it.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/content/code_signing.h"
#include "tools/content/pack_builder.h"
#include "tools/content/picture_source.h"

// Sets up the command line, then takes one of three ways: draw and keygen do their work and
// return, while build and check share the call to build_pack and the report after it.
int main(int argc, char** argv) {
    CLI::App app{"Builds and checks pelumo content packs"};
    // Exactly one subcommand is demanded, so past the draw and keygen branches it can only be
    // build or check.
    app.require_subcommand(1);
    // The options are bound by reference and filled in during parsing, so this object and the
    // paths below have to live until the parse is done.
    Tool::BuildOptions options;
    auto* build = app.add_subcommand("build", "Check the sources in SRC and write the pack to OUT");
    build->add_option("SRC", options.source, "content source folder")->required();
    build->add_option("OUT", options.out, "output folder")->required();
    auto* check = app.add_subcommand("check", "Check the sources in SRC without writing anything");
    // check takes no OUT, so options.out keeps its initial value. build_pack receives only the
    // options and the problem list, not the name of the subcommand.
    check->add_option("SRC", options.source, "content source folder")->required();
    build->add_option("--code-module", options.code_module,
                      "the logic built as a code module, packed signed into the pack");
    build->add_option("--signing-key", options.signing_key,
                      "owner-only file with the secret key that signs the code module");
    std::filesystem::path picture_source, picture_out;
    auto* draw = app.add_subcommand(
        "draw", "Draw one picture source (X.pic.json) into a PNG file, to look at it");
    draw->add_option("PIC", picture_source, "the picture's source")->required();
    draw->add_option("PNG", picture_out, "where the PNG goes")->required();
    std::filesystem::path key_file;
    auto* keygen = app.add_subcommand(
        "keygen", "Make a signing key for code modules: KEY (owner-only) and KEY.pub");
    keygen->add_option("KEY", key_file, "where the secret key goes")->required();
    for (auto* sub : {build, check}) {
        sub->add_option("--element-paths", options.element_paths,
                        "JSON file: template address -> element paths its code looks up");
        sub->add_option("--espeak", options.espeak, "the espeak-ng program for narration");
        sub->add_option("--ffmpeg", options.ffmpeg, "the ffmpeg program for made videos");
    }
    // The macro returns from main by itself, with CLI11's exit code, on a wrong command line and
    // also for --help.
    CLI11_PARSE(app, argc, argv);
    if (draw->parsed())
        return Tool::draw_picture_file(picture_source, picture_out);
    if (keygen->parsed()) {
        std::string why;
        // On failure the result is empty and `why` holds the reason. On success the public key
        // alone goes to standard output, so it can be piped onwards.
        const auto pub = Tool::make_signing_key(key_file, why);
        if (!pub) {
            std::cerr << "pelumo-content: " << why << "\n";
            return 1;
        }
        std::cout << *pub << "\n";
        return 0;
    }

    Tool::Problems problems;
    const auto result = Tool::build_pack(options, problems);
    if (!result.ok) {
        // Problems and their count go to standard error, which keeps standard output for the
        // summary of a good run.
        std::cerr << problems.text();
        std::cerr << "pelumo-content: " << problems.list().size() << " problem(s) in "
                  << options.source.string() << "\n";
        return 1;
    }
    std::cout << "pelumo-content: " << result.catalog.assets().size() << " assets in "
              << result.catalog.bundles().size() << " bundles, version "
              << result.catalog.version();
    // The summary is shared, and only a build adds where the pack went.
    if (build->parsed())
        std::cout << ", written to " << options.out.string();
    std::cout << "\n";
    return 0;
}
