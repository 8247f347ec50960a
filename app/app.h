// The running app: owns every engine facility of one run (frame loop, platform services, scene,
// input), opens the first scene and runs frames, or drives them from an automation script.
#pragma once

#include <memory>
#include <string>

#include "app/cli/options.h"

namespace pelumo::app {

class App {
public:
    // Everything a run needs, or null with a message for the user in `error`.
    static std::unique_ptr<App> create(const Options& options, std::string& error);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs until the app quits (or the script ends); the process's exit code.
    int run();

private:
    struct Parts;
    explicit App(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace pelumo::app
