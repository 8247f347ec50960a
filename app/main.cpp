// pelumo: the app's entry point.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cli/options.h"

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (decoded pictures, downloaded files, pixel buffers) get their
    // own pages and go back to the system when freed. Left to itself the allocator raises this
    // bound to the largest block freed so far, and the start-up's large passing buffers then
    // stay resident in the heap for the whole run (about 10 MB in the hall).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::vector<std::string> args(argv, argv + argc);
    const auto parsed = pelumo::app::parse_options(args);
    if (!parsed.options) {
        (parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.message << std::endl;
        return parsed.exit_code;
    }
    std::string error;
    auto app = pelumo::app::App::create(*parsed.options, error);
    if (!app) {
        std::cerr << "pelumo: " << error << std::endl;
        return 2;
    }
    return app->run();
}
