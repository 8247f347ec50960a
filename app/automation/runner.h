// Runs automation commands against the live app: finds objects by global path, feeds the pointer
// and the back key through the same input path real events take, and runs frames while it
// waits. A failing command reports why ("no object at …", "… is covered by …", "timed out …").
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/automation/script.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace pelumo::automation {

// Facilities that commands reach through the app; an empty one makes its command fail with a
// clear message instead of pretending.
struct RunnerHooks {
    // Writes a PNG of what the screen shows; returns an error text, empty on success.
    std::function<std::string(const std::string& file)> screenshot;
    // Delivers a host message; returns an error text, empty on success.
    std::function<std::string(const std::string& method, const std::string& text)> host_message;
    // Sets a text input's content as typing would; returns an error text, empty on success.
    std::function<std::string(SceneObject& object, const std::string& text)> type_text;
    // Asks the window to close as its close button does; returns an error text, empty on success.
    std::function<std::string()> close_window;
    // Switches the device's network on or off; returns an error text, empty on success.
    std::function<std::string(bool on)> set_network;
    // Runs after every frame the runner drives (the windowed app paces and presents here).
    std::function<void()> after_frame;
};

class Runner {
public:
    Runner(FrameLoop& loop, Scene& scene, Input& input, EventSystem& events, RunnerHooks hooks,
           std::ostream& out);

    // Runs one command; nullopt on success, otherwise the reason it failed.
    std::optional<std::string> execute(const Command& command);
    // Runs a whole script: 0 when it ends or reaches `quit`, 1 at the first failing command
    // (reported on standard error as "script line N: reason").
    int run(const Script& script);
    // Reads and runs commands one line at a time (standard input), so each runs as it is typed.
    int run_stream(std::istream& in);
    bool quit_requested() const { return quit_; }

private:
    void frame();
    std::optional<std::string> find_visible(const std::string& path, SceneObject*& out);
    std::optional<std::string> reachable_center(const std::string& path, Vec2& point);
    std::optional<std::string> wait_frames_until(const std::function<bool()>& condition,
                                                 double timeout, const std::string& what);
    int fail(int line, const std::string& reason);
    std::optional<std::string> tap_web_point(Vec2 window_point);

    FrameLoop& loop_;
    Scene& scene_;
    Input& input_;
    EventSystem& events_;
    RunnerHooks hooks_;
    std::ostream& out_;
    std::shared_ptr<LogCapture> log_;
    std::size_t log_cursor_ = 0;
    bool quit_ = false;
};

}  // namespace pelumo::automation
