/*
 * Captures log lines from awake on and shows the latest in a text. update compares the capture's
 * running count with the one last shown, and refresh rebuilds the whole listing when they differ.
 * The close button only deactivates the object, so the capture goes on and on_enable catches up
 * when the console is shown again.
 */
#include "app/startup/dev_console.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

void DevConsole::write(pelumo::TemplateWriter& out) const {
    out.set("maxLines", max_lines);
}

void DevConsole::read(pelumo::TemplateReader& in) {
    in.get("maxLines", max_lines);
    // awake casts this to an unsigned size, where -1 would become a huge one. It must be set
    // before awake, which fixes the capture's size.
    max_lines = std::max(1, max_lines);
}

void DevConsole::awake() {
    // Kept only as many lines as are shown; positions still count every line.
    capture_ = pelumo::LogCapture::attach(static_cast<std::size_t>(max_lines));
}

void DevConsole::start() {
    if (pelumo::SceneObject* close = object().find("CloseBtn")) {
        if (auto* button = close->get_component<pelumo::Button>()) {
            pelumo::Ref<pelumo::SceneObject> root = object().ref();
            button->on_click.add_listener([root] {
                if (pelumo::SceneObject* o = root.get())
                    o->set_active(false);
            });
        }
    }
}

void DevConsole::on_enable() {
    refresh();
}

void DevConsole::update() {
    // Compares the running count, not the lines kept: with 24 kept, the 25th still changes it.
    if (capture_ && capture_->size() != shown_until_)
        refresh();
}

std::string DevConsole::listing() const {
    std::string out;
    if (!capture_)
        return out;
    for (const auto& e : capture_->entries()) {
        if (!out.empty())
            out += '\n';
        out += pelumo::format_log_line(e.level, e.message);
    }
    return out;
}

void DevConsole::refresh() {
    if (!capture_)
        return;
    // Noted before the lookup, so a missing Lines text does not cause a new attempt every frame.
    shown_until_ = capture_->size();
    pelumo::SceneObject* lines = object().find("Lines");
    if (auto* text = lines ? lines->get_component<pelumo::Text>() : nullptr) {
        // Log messages may contain characters that look like markup; they are shown as they are.
        text->set_rich_text(false);
        text->set_text(listing());
    }
}

void DevConsole::on_destroy() {
    capture_.reset();
}
