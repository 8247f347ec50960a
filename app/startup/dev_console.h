// `DevConsole`: the in-app log console, an overlay on the root object "DevConsole" that lists
// the most recent log lines in its text "Lines" and closes with its button "CloseBtn". It
// listens to the log for the whole run and redraws its text only while it is shown.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace pelumo {
class LogCapture;
}

class DevConsole : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "DevConsole";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return pelumo::kPerFrame; }

    // How many recent lines are listed.
    int max_lines = 24;

    // The listed lines, oldest first, each as "[I] text".
    std::string listing() const;

    void write(pelumo::TemplateWriter& out) const override;
    void read(pelumo::TemplateReader& in) override;

protected:
    void awake() override;
    void start() override;
    void on_enable() override;
    void update() override;
    void on_destroy() override;

private:
    void refresh();

    std::shared_ptr<pelumo::LogCapture> capture_;
    std::size_t shown_until_ = static_cast<std::size_t>(-1);
};
