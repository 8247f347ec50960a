// pelumo: the app's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cli/options.h"

int main(int argc, char** argv) {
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
