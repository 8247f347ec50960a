#include "engine/runtime/logic_host.h"

namespace pelumo {

LogicHost::~LogicHost() {
    close();
}

bool LogicHost::remove_start_screen() {
    if (!remove_start_screen_action)
        return false;
    // The action may clear itself; run a copy.
    auto action = remove_start_screen_action;
    remove_start_screen_action = nullptr;
    action();
    return true;
}

void LogicHost::adopt(std::unique_ptr<LogicInstance> logic) {
    if (logic_ && logic_ != logic)
        close();
    logic_ = std::move(logic);
}

void LogicHost::update() const {
    if (hooks_.update)
        hooks_.update();
}

void LogicHost::late_update() const {
    if (hooks_.late_update)
        hooks_.late_update();
}

void LogicHost::fixed_update() const {
    if (hooks_.fixed_update)
        hooks_.fixed_update();
}

void LogicHost::quit() const {
    if (hooks_.quit)
        hooks_.quit();
}

bool LogicHost::deliver_host_json_message(const std::string& text) const {
    if (!hooks_.host_json_message)
        return false;
    hooks_.host_json_message(text);
    return true;
}

void LogicHost::close() {
    hooks_ = LogicHooks{};
    // Moved out first, so a destructor that asks the host whether the logic runs reads false.
    std::unique_ptr<LogicInstance> logic = std::move(logic_);
    logic.reset();
}

}  // namespace pelumo
