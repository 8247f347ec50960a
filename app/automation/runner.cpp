/*
 * Drives the app by script: commands are taken in order, each is turned into pointer, key or hook
 * calls, and frames are run so the app can react before the next one. Objects are looked up by
 * path afresh in each command, and taps are first probed through the event system, so a covered
 * target fails instead of being pressed. Waiting is done by running more frames on the loop's own
 * clock. A failure travels up as a reason text, which the run methods log with its script line and
 * turn into exit code 1.
 */
#include "app/automation/runner.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/display.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/text.h"
#include "engine/web/web_view.h"

namespace pelumo::automation {
namespace {

// The object at a global path. A segment "Name[k]" is the k-th (from 0) child called Name, in
// sibling order, for lists whose items share one name; a plain segment is the first.
SceneObject* find_path(const Scene& scene, const std::string& path) {
    // A path with no index is left to the scene's own lookup; the walk below is only for paths
    // that hold a bracket.
    if (path.find('[') == std::string::npos)
        return scene.find(path);
    // Null means the walk is still above the roots, so the first segment is matched against the
    // root objects.
    SceneObject* at = nullptr;
    std::size_t start = 0;
    // The last segment sets start to size() + 1, which ends the loop. Empty segments are skipped,
    // so "/List//Item[2]" walks just "List" and "Item[2]".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view part(path.data() + start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        std::size_t index = 0;
        if (const std::size_t open = part.find('['); open != std::string_view::npos) {
            if (part.back() != ']')
                return nullptr;
            // For "Item[2]" open is 4 and the size 7, so one character is taken from position 5:
            // "2". The check for a closing bracket above keeps this length from going below zero.
            const std::string_view digits = part.substr(open + 1, part.size() - open - 2);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
                return nullptr;
            index = std::stoul(std::string(digits));
            part = part.substr(0, open);
        }
        std::vector<SceneObject*> candidates;
        if (!at) {
            candidates = scene.roots();
        } else {
            for (const auto& c : at->children()) candidates.push_back(c.get());
        }
        SceneObject* next = nullptr;
        for (SceneObject* c : candidates) {
            // An object waiting to be destroyed is not counted either, so the indexes of the
            // siblings after it already move down by one.
            if (c->name() != part || c->destroy_pending())
                continue;
            // The test uses the value before the decrement: with [2] the matches are compared at
            // 2, 1 and 0, and the third one is taken.
            if (index-- == 0) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

// Joins the lambdas given to std::visit into one object, so that overload resolution picks the
// handler by the type of the action. An action type that no handler accepts is a compile error.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets the compiler deduce the lambda types, which have no names to write out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The word for a state in the timeout message of a wait; the last return covers a value outside
// the enumerators.
const char* state_name(WaitState s) {
    switch (s) {
        case WaitState::Visible:
            return "visible";
        case WaitState::Hidden:
            return "hidden";
        case WaitState::Gone:
            return "gone";
    }
    return "?";
}

// The text an element shows: its own Text, or the first Text below it (a button's label).
const Text* text_of(const SceneObject& o) {
    if (const Text* t = o.get_component<Text>())
        return t;
    return o.get_component_in_children<Text>(true);
}

// What `props` prints of an object, key by key, in this order: its rectangle on screen, whether it
// is active in the hierarchy, its text as written (colour tags included) and colour, its image's
// sprite name, its scroll area's vertical position. Keys of components it lacks are left out.
std::vector<std::pair<std::string, std::string>> properties_of(const SceneObject& o) {
    std::vector<std::pair<std::string, std::string>> props;
    const Rect r = o.rect().world_bounds();
    // One decimal is part of the format that expected values are compared with as text: 100 must
    // be written "100.0", not "100".
    auto num = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
        return std::string(buf);
    };
    props.emplace_back("rect",
                       num(r.x) + "," + num(r.y) + "," + num(r.width) + "," + num(r.height));
    props.emplace_back("active", o.active_in_hierarchy() ? "true" : "false");
    // At most one colour is listed. On an object with both components the text's colour wins,
    // while the image still adds its sprite below.
    if (const Text* t = o.get_component<Text>()) {
        props.emplace_back("text", t->text());
        props.emplace_back("color", t->color().to_hex());
    } else if (const Image* image = o.get_component<Image>()) {
        props.emplace_back("color", image->color().to_hex());
    }
    if (const Image* image = o.get_component<Image>())
        props.emplace_back("sprite", image->sprite_name());
    if (const ScrollArea* scroll = o.get_component<ScrollArea>())
        props.emplace_back("scroll", num(scroll->vertical_normalized_position()));
    return props;
}

}  // namespace

// Keeps references to the four facilities and the output stream, so they must outlive the runner.
// The log capture is attached here, and the first log wait searches it from the start.
Runner::Runner(FrameLoop& loop, Scene& scene, Input& input, EventSystem& events, RunnerHooks hooks,
               std::ostream& out)
    : loop_(loop),
      scene_(scene),
      input_(input),
      events_(events),
      hooks_(std::move(hooks)),
      out_(out),
      log_(LogCapture::attach()) {}

void Runner::frame() {
    // On the real clock a script's frames come at an ordinary run's pace.
    loop_.run_paced_frame();
    // The commands run their frames through this method, so the hook, when set, follows each of
    // them.
    if (hooks_.after_frame)
        hooks_.after_frame();
}

// Gives nullopt when the object exists and is active. `out` is also set for a hidden object, so
// callers use it only after checking the result.
std::optional<std::string> Runner::find_visible(const std::string& path, SceneObject*& out) {
    out = find_path(scene_, path);
    if (!out)
        return "no object at " + path;
    if (!out->active_in_hierarchy())
        return path + " is hidden";
    return std::nullopt;
}

// Only the centre is probed: an object whose centre is covered fails even if an edge is free.
// Callers press at once, with no frame in between, so the layout that was probed is the one that
// gets the press.
std::optional<std::string> Runner::reachable_center(const std::string& path, Vec2& point) {
    SceneObject* o = nullptr;
    if (auto err = find_visible(path, o))
        return err;
    point = o->rect().world_center();
    const HitReport report = events_.probe(o, point);
    if (report.outcome != HitReport::Outcome::Reaches)
        return report.reason;
    return std::nullopt;
}

// Tests the condition before running a frame, so one that already holds costs no frame, and before
// the deadline, so one that comes true on the last frame still succeeds. A timeout of 0 means a
// single test.
std::optional<std::string> Runner::wait_frames_until(const std::function<bool()>& condition,
                                                     double timeout, const std::string& what) {
    const double end = loop_.time().time + timeout;
    while (!condition()) {
        if (loop_.quit_requested())
            return "the app quit while waiting for " + what;
        // The small margin absorbs rounding in summed frame times: ten steps of 0.1 add up to just
        // under 1.0, and without it a 1 s wait would run an eleventh frame.
        if (loop_.time().time >= end - 1e-9) {
            // to_string writes six decimals and the cut keeps six characters, so 12.5 is shown as
            // "12.500".
            return "timed out after " + std::to_string(timeout).substr(0, 6) + " s waiting for " +
                   what;
        }
        frame();
    }
    return std::nullopt;
}

// Each handler spells out its return type because std::visit needs the same type from all of them,
// and a bare nullopt or string would be deduced differently.
std::optional<std::string> Runner::execute(const Command& command) {
    return std::visit(
        Overloaded{
            [&](const Tap& c) -> std::optional<std::string> {
                Vec2 p;
                if (auto err = reachable_center(c.path, p))
                    return err;
                // Press and release get a frame each, so the app sees the pointer held before it
                // is let go.
                input_.pointer_down(p);
                frame();
                input_.pointer_up(p);
                frame();
                return std::nullopt;
            },
            [&](const Press& c) -> std::optional<std::string> {
                Vec2 p;
                if (auto err = reachable_center(c.path, p))
                    return err;
                // The pointer stays down after this command, through later ones, until it is
                // released.
                input_.pointer_down(p);
                frame();
                return std::nullopt;
            },
            [&](const Release&) -> std::optional<std::string> {
                if (!input_.pointer_held())
                    return "the pointer is not pressed";
                // Lets go wherever the pointer last was, without looking up an object, so it works
                // even if the pressed one has gone.
                input_.pointer_up(input_.pointer_position());
                frame();
                return std::nullopt;
            },
            [&](const Drag& c) -> std::optional<std::string> {
                Vec2 start;
                if (auto err = reachable_center(c.path, start))
                    return err;
                // DX, DY are design pixels in screen directions (x right, y down).
                const Vec2 delta = Vec2{c.dx, c.dy} * scene_.screen().scale();
                // The length of the last frame sets the number of steps; before any time has
                // passed, 1/60 s stands in and avoids a division by zero.
                const double dt = loop_.time().delta > 0 ? loop_.time().delta : 1.0 / 60.0;
                // 0.5 s at 1/60 s a frame gives 30 moves. At least two are made, so a drag of 0 s
                // still moves in stages.
                const int steps = std::max(2, static_cast<int>(std::lround(c.seconds / dt)));
                input_.pointer_down(start);
                frame();
                for (int i = 1; i <= steps; ++i) {
                    // Each position is worked out from the start rather than from the previous
                    // one, so rounding does not pile up: 4 steps go to 0.25, 0.5, 0.75 and the
                    // full delta.
                    input_.pointer_move(start + delta * (static_cast<float>(i) / steps));
                    frame();
                }
                // Releases where the last move ended, so the release itself adds no motion.
                input_.pointer_up(start + delta);
                frame();
                return std::nullopt;
            },
            [&](const Type& c) -> std::optional<std::string> {
                SceneObject* o = nullptr;
                // Visible is enough here: the text does not go through the pointer, so a covered
                // input can still be filled.
                if (auto err = find_visible(c.path, o))
                    return err;
                if (!hooks_.type_text)
                    return std::string("typing is not available in this build");
                // Hooks report success with an empty text, whereas the runner's methods use
                // nullopt; the test translates one into the other.
                if (auto err = hooks_.type_text(*o, c.text); !err.empty())
                    return err;
                frame();
                return std::nullopt;
            },
            [&](const KeyBack&) -> std::optional<std::string> {
                input_.back_key();
                frame();
                return std::nullopt;
            },
            [&](const Wait& c) -> std::optional<std::string> {
                // A quit during the wait is not a failure; run() notices it after the command and
                // stops with 0.
                const double end = loop_.time().time + c.seconds;
                while (loop_.time().time < end - 1e-9 && !loop_.quit_requested()) frame();
                return std::nullopt;
            },
            [&](const WaitFrames& c) -> std::optional<std::string> {
                // A count of zero or less runs no frame.
                for (int i = 0; i < c.frames && !loop_.quit_requested(); ++i) frame();
                return std::nullopt;
            },
            [&](const WaitFor& c) -> std::optional<std::string> {
                // Looks the path up again on each test, since the object may be created, replaced
                // or destroyed while frames run.
                auto holds = [&] {
                    SceneObject* o = find_path(scene_, c.path);
                    switch (c.state) {
                        case WaitState::Visible:
                            return o && o->active_in_hierarchy();
                        // A missing object also counts as hidden, so a misspelt path passes at
                        // once; the same holds for gone.
                        case WaitState::Hidden:
                            return !o || !o->active_in_hierarchy();
                        case WaitState::Gone:
                            return o == nullptr;
                    }
                    return false;
                };
                return wait_frames_until(holds, c.timeout,
                                         c.path + " to be " + state_name(c.state));
            },
            [&](const WaitLog& c) -> std::optional<std::string> {
                std::size_t found = std::string::npos;
                auto seen = [&] {
                    // Searches from the cursor, not from now, so a line captured before this
                    // command began can satisfy it.
                    found = log_->find(c.text, log_cursor_);
                    return found != std::string::npos;
                };
                auto err = wait_frames_until(seen, c.timeout, "a log line with \"" + c.text + "\"");
                // Steps past the match, so waiting for the same text twice needs two occurrences.
                // After a timeout the cursor stays where it was.
                if (!err)
                    log_cursor_ = found + 1;
                return err;
            },
            [&](const ExpectText& c) -> std::optional<std::string> {
                // Checks once, without running a frame or asking whether the object is visible;
                // text that is still to change needs a wait first.
                SceneObject* o = find_path(scene_, c.path);
                if (!o)
                    return "no object at " + c.path;
                const Text* t = text_of(*o);
                if (!t)
                    return c.path + " has no text";
                // This is the text as displayed, while the "text" property holds it as written, so
                // the two checks can expect different strings for one object.
                const std::string shown = t->shown_text();
                if (shown != c.text) {
                    return c.path + " shows \"" + shown + "\", expected \"" + c.text + "\"";
                }
                return std::nullopt;
            },
            [&](const Screenshot& c) -> std::optional<std::string> {
                // No frame is run here, so changes still waiting for one need a wait command
                // before the picture.
                if (!hooks_.screenshot)
                    return std::string("screenshots are not available in this build");
                if (auto err = hooks_.screenshot(c.file); !err.empty())
                    return err;
                return std::nullopt;
            },
            [&](const Tree& c) -> std::optional<std::string> {
                const SceneObject* below = nullptr;
                // An empty path hands null to dump; only a path that was given and finds nothing
                // is an error.
                if (!c.path.empty()) {
                    below = find_path(scene_, c.path);
                    if (!below)
                        return "no object at " + c.path;
                }
                // Flushed at once so that a program reading the output through a pipe has the
                // answer before it sends its next command.
                out_ << scene_.dump(below) << std::flush;
                return std::nullopt;
            },
            [&](const Props& c) -> std::optional<std::string> {
                SceneObject* o = find_path(scene_, c.path);
                if (!o)
                    return "no object at " + c.path;
                std::string line = c.path;
                for (const auto& [key, value] : properties_of(*o)) {
                    std::string shown = value;
                    // A line break is written as a backslash and an n, which keeps the output to
                    // one line per object. The search can resume at the same place because the
                    // replacement holds no line break.
                    for (std::size_t at = shown.find('\n'); at != std::string::npos;
                         at = shown.find('\n', at))
                        shown.replace(at, 1, "\\n");
                    // Only the text is quoted, as it may contain spaces.
                    line += " " + key + "=" + (key == "text" ? "\"" + shown + "\"" : shown);
                }
                out_ << line << "\n" << std::flush;
                return std::nullopt;
            },
            [&](const ExpectProp& c) -> std::optional<std::string> {
                SceneObject* o = find_path(scene_, c.path);
                if (!o)
                    return "no object at " + c.path;
                for (const auto& [key, value] : properties_of(*o)) {
                    if (key != c.key)
                        continue;
                    // Compares the raw value, without the quotes and the escaped line breaks that
                    // the printed form adds.
                    if (value != c.value)
                        return c.path + " has " + key + " \"" + value + "\", expected \"" +
                               c.value + "\"";
                    return std::nullopt;
                }
                // Reached when the object lacks the component behind the key, such as "scroll"
                // without a scroll area, or when the key is unknown.
                return c.path + " has no property " + c.key;
            },
            [&](const HostMsg& c) -> std::optional<std::string> {
                if (!hooks_.host_message)
                    return std::string("host messages are not available in this build");
                if (auto err = hooks_.host_message(c.method, c.text); !err.empty())
                    return err;
                frame();
                return std::nullopt;
            },
            [&](const CloseWindow&) -> std::optional<std::string> {
                if (!hooks_.close_window)
                    return std::string("there is no window to close in this build");
                if (auto err = hooks_.close_window(); !err.empty())
                    return err;
                // The close reaches the app at the next poll; the run ends once it has quit.
                for (int i = 0; i < 10 && !loop_.quit_requested(); ++i) frame();
                // Once the app has quit, the command succeeds and run() stops after it, skipping
                // the rest of the script.
                if (!loop_.quit_requested())
                    return std::string("the app did not quit when its window closed");
                return std::nullopt;
            },
            [&](const WebTap& c) -> std::optional<std::string> {
                WebView* view = WebView::shown_view();
                if (!view) return std::string("no web page is shown");
                const float scale = scene_.screen().scale();
                // The given position is scaled from design pixels first, as in a drag, then moved
                // from the page into the window.
                auto p = view->page_to_window(Vec2{c.x, c.y} * scale);
                if (!p) return std::string("the web page has no size yet");
                return tap_web_point(*p);
            },
            [&](const WebTapLink& c) -> std::optional<std::string> {
                WebView* view = WebView::shown_view();
                if (!view) return std::string("no web page is shown");
                // The callback writes to these locals by reference, so the handler must not return
                // while an answer may still arrive.
                bool answered = false, found = false;
                Vec2 point;
                view->find_link(c.text, [&answered, &found, &point](bool ok, Vec2 p) {
                    answered = true;
                    found = ok;
                    point = p;
                });
                // The answer comes from the page's own process; `answered` outlives the wait
                // only if it comes in time, so a late answer must not find it: wait it out.
                auto err = wait_frames_until([&] { return answered; }, c.timeout,
                                             "the web page to look for \"" + c.text + "\"");
                while (!answered && !loop_.quit_requested()) frame();
                // A timeout is reported even if the answer came during the extra wait, so a late
                // find is never tapped.
                if (err) return err;
                if (!found) return "the web page has no link or button with \"" + c.text + "\"";
                // The point goes on as it is, without the scaling that a typed position gets.
                return tap_web_point(point);
            },
            [&](const WebOpen& c) -> std::optional<std::string> {
                WebView* view = WebView::shown_view();
                if (!view) return std::string("no web page is shown");
                // Only starts the load and runs one frame; the script has to wait for the page
                // itself.
                view->load(c.url);
                frame();
                return std::nullopt;
            },
            [&](const WaitWeb& c) -> std::optional<std::string> {
                return wait_frames_until(
                    [] {
                        // Asks for the shown view on each test, so the wait may begin before any
                        // page is open.
                        WebView* view = WebView::shown_view();
                        return view && view->page_drawn();
                    },
                    c.timeout, "a web page to be loaded and drawn");
            },
            [&](const Network& c) -> std::optional<std::string> {
                if (!hooks_.set_network) return std::string("the network cannot be switched in this build");
                if (auto err = hooks_.set_network(c.on); !err.empty()) return err;
                frame();
                return std::nullopt;
            },
            [&](const FrameStats&) -> std::optional<std::string> {
                const Display* display = Display::current();
                if (!display)
                    return std::string("there is no display in this run");
                const Display::FrameStats& s = display->frame_stats();
                out_ << "frames presented=" << s.presented << " skipped=" << s.skipped
                     << " partial=" << s.partial << " redrawn_pixels=" << s.redrawn_pixels
                     << " last_pixels=" << s.last_pixels << std::endl;
                return std::nullopt;
            },
            [&](const Quit&) -> std::optional<std::string> {
                // Only the flag is set: run() and run_stream() stop on it after this command, and
                // the frame loop is not asked to quit.
                quit_ = true;
                return std::nullopt;
            },
        },
        command.action);
}

// Taps a window position on the shown page. The view is fetched again because frames may have run
// since the caller had it, and the probe makes the tap fail when something else lies over the page
// at that point.
std::optional<std::string> Runner::tap_web_point(Vec2 p) {
    WebView* view = WebView::shown_view();
    SceneObject* page = view ? view->page_object() : nullptr;
    const HitReport report = events_.probe(page, p);
    if (report.outcome != HitReport::Outcome::Reaches) return "the web page: " + report.reason;
    input_.pointer_down(p);
    frame();
    input_.pointer_up(p);
    frame();
    return std::nullopt;
}

// Returns 1 so that a caller can log the reason and leave with the exit code in one statement.
int Runner::fail(int line, const std::string& reason) {
    Log::error("script line " + std::to_string(line) + ": " + reason);
    return 1;
}

int Runner::run(const Script& script) {
    if (!script.ok()) {
        // A script with parse errors runs none of its commands, and all its errors are reported,
        // not just the first.
        for (const auto& e : script.errors) fail(e.line, e.message);
        return 1;
    }
    for (const auto& command : script.commands) {
        if (auto err = execute(command))
            return fail(command.line, *err);
        // Both kinds of quit end the script with 0, leaving later commands unrun; they are checked
        // after each command, so the current one finishes first.
        if (quit_)
            break;
        if (loop_.quit_requested())
            break;
    }
    return 0;
}

// Runs each line as a script of its own. The log cursor and a held pointer belong to the runner
// and the input, so they carry over from one line to the next. The end of the stream gives 0.
int Runner::run_stream(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        Script one = parse_script(line);
        // A line parsed alone does not know its place in the stream, so its errors and commands
        // get the running count, which includes blank lines.
        for (auto& e : one.errors) e.line = number;
        for (auto& c : one.commands) c.line = number;
        if (int rc = run(one); rc != 0)
            return rc;
        // run() also returns 0 after a quit, so the quit has to be checked here or the next line
        // would still be read.
        if (quit_ || loop_.quit_requested())
            break;
    }
    return 0;
}

}  // namespace pelumo::automation
