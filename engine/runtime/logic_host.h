// `LogicHost`: where the program that runs the logic and the logic meet. The program (the app,
// or a test) owns one, installs it in the run's facilities, and calls its frame calls every
// frame; the logic, once its entry point has run, fills in the hooks it wants called and hands
// the object that owns all of it (`LogicInstance`) to the host. The host closes the logic
// explicitly, before its own parts go: the hooks are dropped first, then the instance is
// destroyed, so nothing of the logic is left for static destruction.
//
// What the logic needs from the program comes through here as well: removing the start screen
// once the sign-in check has answered.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelumo {

// Everything of one run of the logic; destroying it destroys the logic.
class LogicInstance {
public:
    virtual ~LogicInstance() = default;
};

// The calls the logic wants from the program, each optional.
struct LogicHooks {
    std::function<void()> update;
    std::function<void()> late_update;
    std::function<void()> fixed_update;
    std::function<void()> quit;
    // A JSON message from the host application (delivered by the engine's `AndroidBridge`).
    std::function<void(const std::string&)> host_json_message;
};

class LogicHost {
public:
    LogicHost() = default;
    ~LogicHost();
    LogicHost(const LogicHost&) = delete;
    LogicHost& operator=(const LogicHost&) = delete;

    // --- filled in by the program ---
    // Removes the start screen; the program sets it while it shows one.
    std::function<void()> remove_start_screen_action;

    // --- called by the logic ---
    void set_hooks(LogicHooks hooks) { hooks_ = std::move(hooks); }
    const LogicHooks& hooks() const { return hooks_; }
    // Removes the start screen if the program shows one; whether there was one.
    bool remove_start_screen();

    // --- called by the program ---
    // Takes ownership of the logic of this run (a second one replaces and destroys the first).
    void adopt(std::unique_ptr<LogicInstance> logic);
    bool running() const { return logic_ != nullptr; }
    // Keeps `code` (the loaded code module the logic came from) until the host itself goes, so
    // it outlives the logic and whatever the logic left in the scene.
    void keep_code(std::shared_ptr<void> code) { code_ = std::move(code); }
    // The frame calls, forwarded to the hooks; nothing while the logic has none.
    void update() const;
    void late_update() const;
    void fixed_update() const;
    void quit() const;
    // Delivers a host message; false when no logic listens.
    bool deliver_host_json_message(const std::string& text) const;
    // Drops the hooks, then destroys the logic. Safe to call more than once.
    void close();

private:
    std::shared_ptr<void> code_;  // first member: the last to go
    LogicHooks hooks_;
    std::unique_ptr<LogicInstance> logic_;
};

}  // namespace pelumo
