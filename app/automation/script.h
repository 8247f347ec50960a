// The automation script: one command a line, read from a file or standard input. Parsing checks
// every line before the run starts, so a typo fails at once with its line number instead of
// half-way through a run.
//
//   tap PATH | press PATH | release | drag PATH DX DY SECONDS | type PATH TEXT | key back
//   wait SECONDS | wait-frames N | wait-for PATH visible|hidden|gone [TIMEOUT]
//   wait-log TEXT [TIMEOUT] | expect-text PATH TEXT | screenshot FILE | tree [PATH]
//   host-msg METHOD TEXT | close-window | quit
//   web-tap X Y | web-tap-link TEXT [TIMEOUT] | web-open URL | wait-web [TIMEOUT]
//   network on|off | frame-stats
//
// Blank lines and lines starting with '#' are skipped. An argument may be written in double
// quotes to hold spaces (\" and \\ inside). TEXT arguments that end a command take the rest of
// the line as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelumo::automation {

enum class WaitState { Visible, Hidden, Gone };

struct Tap {
    std::string path;
};
struct Press {
    std::string path;
};
struct Release {};
struct Drag {
    std::string path;
    float dx;
    float dy;
    double seconds;
};
struct Type {
    std::string path;
    std::string text;
};
struct KeyBack {};
struct Wait {
    double seconds;
};
struct WaitFrames {
    int frames;
};
struct WaitFor {
    std::string path;
    WaitState state;
    double timeout;
};
struct WaitLog {
    std::string text;
    double timeout;
};
struct ExpectText {
    std::string path;
    std::string text;
};
struct Screenshot {
    std::string file;
};
struct Tree {
    std::string path;
};  // empty: every root
struct Props {
    std::string path;
};
struct ExpectProp {
    std::string path;
    std::string key;
    std::string value;
};
struct HostMsg {
    std::string method;
    std::string text;
};
struct CloseWindow {};
struct Quit {};
// The shown web page: a tap at X, Y design pixels from its top-left corner; a tap on the first
// link or button whose text contains TEXT; a navigation; a wait until it is loaded and drawn.
struct WebTap { float x; float y; };
struct WebTapLink { std::string text; double timeout; };
struct WebOpen { std::string url; };
struct WaitWeb { double timeout; };
// The device reports a network or none.
struct Network { bool on; };
// One line on standard output: the display's frames presented, skipped and drawn in parts, and
// the pixels redrawn, since the run started.
struct FrameStats {};

using Action = std::variant<Tap, Press, Release, Drag, Type, KeyBack, Wait, WaitFrames, WaitFor,
                            WaitLog, ExpectText, Screenshot, Tree, Props, ExpectProp, HostMsg,
                            CloseWindow, Quit, WebTap, WebTapLink, WebOpen, WaitWeb, Network, FrameStats>;

struct Command {
    int line = 0;        // 1-based line in the script
    std::string source;  // the line as written
    Action action;
};

struct ParseError {
    int line = 0;
    std::string message;
};

// Seconds a wait-for or wait-log waits (frame time) when the line names no time-out.
inline constexpr double kDefaultTimeout = 10.0;

struct Script {
    std::vector<Command> commands;
    std::vector<ParseError> errors;
    bool ok() const { return errors.empty(); }
};

Script parse_script(std::string_view text);
std::optional<Script> read_script_file(const std::string& path, std::string& error);

}  // namespace pelumo::automation
