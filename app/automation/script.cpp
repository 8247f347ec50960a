/*
 * Turns script text into typed commands and a list of errors. read_script_file gathers the text,
 * parse_script cuts it into stripped, numbered lines, and parse_line splits a line into tokens and
 * picks the action by the first one. A failure travels up as an empty optional with its reason in
 * the `error` parameter, and parse_script files it under the line number and goes on, so one bad
 * line does not hide the next.
 */
#include "app/automation/script.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace pelumo::automation {
namespace {

// A carriage return is not a space here. strip() removes it at the ends of a line; inside a line
// it would become part of a token.
bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// Splits a line into tokens, honouring double quotes; remembers where each token starts so a
// trailing text argument can be taken as written.
struct Token {
    std::string text;
    // Offset in the line of the token's first character, which for a quoted token is the opening
    // quote. rest() cuts the raw text from here.
    std::size_t begin;
    // Tells `"5"` from `5`: a quoted last token is not taken for a time-out, and a text that is
    // one quoted token loses its quotes.
    bool quoted;
};

// A blank line gives an empty vector, not an error. A quote opens a quoted token only at the
// token's start, so `a"b c"` gives `a"b` and `c"`. A closing quote ends the token even with no
// space after it, so `"a"b` gives `a` and `b`.
std::optional<std::vector<Token>> tokenize(std::string_view line, std::string& error) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        if (i >= line.size())
            break;
        Token t{{}, i, false};
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return std::nullopt;
            }
        } else {
            while (i < line.size() && !is_space(line[i])) t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The whole token must be a number. from_chars stops at the first character it cannot use, so for
// `5s` it reads 5 but `p` falls short of the end, and the result is empty. An empty token fails as
// well.
std::optional<double> to_number(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// The text from token `from` to the end: the quoted token's content, or the line as written.
std::string rest(std::string_view line, const std::vector<Token>& tokens, std::size_t from,
                 std::size_t end_token) {
    // Only a lone quoted token gives its unescaped content. With more tokens the text is cut from
    // the line, quotes and inner spacing included: in `type P "a" b` the text is `"a" b`.
    if (from + 1 == end_token && tokens[from].quoted)
        return tokens[from].text;
    const std::size_t begin = tokens[from].begin;
    // `end_token` is one past the last token of the text. When it names a real token, such as a
    // trailing time-out, the text stops before it and the loop below drops the spaces in between.
    std::size_t stop = end_token < tokens.size() ? tokens[end_token].begin : line.size();
    while (stop > begin && is_space(line[stop - 1])) --stop;
    return std::string(line.substr(begin, stop - begin));
}

// Dropping the carriage return lets files with CRLF line ends parse like those with LF. Input made
// only of blanks gives an empty string.
std::string strip(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (is_space(s[b]) || s[b] == '\r')) ++b;
    while (e > b && (is_space(s[e - 1]) || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// The line must hold at least one token, since tk[0] is read without a check; parse_script skips
// empty lines before it calls this. On failure the result is empty and `error` holds the reason.
std::optional<Action> parse_line(const std::string& line, std::string& error) {
    auto tokens_opt = tokenize(line, error);
    if (!tokens_opt)
        return std::nullopt;
    const auto& tk = *tokens_opt;
    const std::string& verb = tk[0].text;
    // The verb is not counted, so argument n is tk[n] and exists when argc >= n.
    const std::size_t argc = tk.size() - 1;
    // Sets a minimum, for commands whose last argument is free text and may span many tokens.
    // `exactly` below serves commands with a fixed number of arguments.
    auto need = [&](std::size_t n, const char* usage) {
        if (argc < n)
            error = std::string("usage: ") + usage;
        return argc >= n;
    };
    auto exactly = [&](std::size_t n, const char* usage) {
        if (argc != n)
            error = std::string("usage: ") + usage;
        return argc == n;
    };
    // Looks at the token's text only, so a quoted number is accepted here. `what` names the
    // argument in the error.
    auto number = [&](std::size_t i, const char* what) -> std::optional<double> {
        auto v = to_number(tk[i].text);
        if (!v)
            error = std::string(what) + " is not a number: " + tk[i].text;
        return v;
    };
    // A trailing number after a text is its time-out.
    auto text_and_timeout = [&](std::size_t from, std::string& text, double& timeout) {
        timeout = kDefaultTimeout;
        std::size_t end = tk.size();
        // At least two tokens must remain, so that a time-out never uses up the whole text.
        // `wait-log 42` looks for `42` with the default time-out, `wait-log frame 42` looks for
        // `frame` for 42 seconds, and in `wait-log frame "42"` the quotes keep the number in the
        // text.
        if (tk.size() - from >= 2 && !tk.back().quoted) {
            if (auto v = to_number(tk.back().text)) {
                timeout = *v;
                end = tk.size() - 1;
            }
        }
        text = rest(line, tk, from, end);
    };

    if (verb == "tap") {
        if (!exactly(1, "tap PATH"))
            return std::nullopt;
        return Tap{tk[1].text};
    }
    if (verb == "press") {
        if (!exactly(1, "press PATH"))
            return std::nullopt;
        return Press{tk[1].text};
    }
    if (verb == "release") {
        if (!exactly(0, "release"))
            return std::nullopt;
        return Release{};
    }
    if (verb == "drag") {
        if (!exactly(4, "drag PATH DX DY SECONDS"))
            return std::nullopt;
        auto dx = number(2, "DX");
        // Each number is read only if the one before it parsed, so the error names the first bad
        // argument and testing `s` alone covers all three.
        auto dy = dx ? number(3, "DY") : std::nullopt;
        auto s = dy ? number(4, "SECONDS") : std::nullopt;
        if (!s)
            return std::nullopt;
        if (*s < 0) {
            error = "SECONDS must not be negative";
            return std::nullopt;
        }
        return Drag{tk[1].text, static_cast<float>(*dx), static_cast<float>(*dy), *s};
    }
    if (verb == "type") {
        if (!need(1, "type PATH TEXT"))
            return std::nullopt;
        // TEXT may be left out; the action then carries an empty string.
        return Type{tk[1].text, argc >= 2 ? rest(line, tk, 2, tk.size()) : std::string()};
    }
    if (verb == "key") {
        // The count is tested first, so tk[1] is read only when it exists. The error is set again
        // here because `exactly` leaves it alone when the count is right but the word is not
        // `back`.
        if (!exactly(1, "key back") || tk[1].text != "back") {
            error = "usage: key back";
            return std::nullopt;
        }
        return KeyBack{};
    }
    if (verb == "wait") {
        if (!exactly(1, "wait SECONDS"))
            return std::nullopt;
        auto s = number(1, "SECONDS");
        if (!s)
            return std::nullopt;
        return Wait{*s};
    }
    if (verb == "wait-frames") {
        if (!exactly(1, "wait-frames N"))
            return std::nullopt;
        auto n = number(1, "N");
        if (!n)
            return std::nullopt;
        // The round trip through int rejects fractions: 2.5 becomes 2 and no longer matches. Zero
        // is accepted.
        if (*n < 0 || *n != static_cast<int>(*n)) {
            error = "N must be a whole number of frames";
            return std::nullopt;
        }
        return WaitFrames{static_cast<int>(*n)};
    }
    if (verb == "wait-for") {
        if (argc < 2 || argc > 3) {
            error = "usage: wait-for PATH visible|hidden|gone [TIMEOUT]";
            return std::nullopt;
        }
        // Has no starting value; the branches below either set it or return with an error.
        WaitState st;
        if (tk[2].text == "visible") {
            st = WaitState::Visible;
        } else if (tk[2].text == "hidden") {
            st = WaitState::Hidden;
        } else if (tk[2].text == "gone") {
            st = WaitState::Gone;
        } else {
            error = "wait-for state must be visible, hidden or gone, not " + tk[2].text;
            return std::nullopt;
        }
        double timeout = kDefaultTimeout;
        if (argc == 3) {
            auto t = number(3, "TIMEOUT");
            if (!t)
                return std::nullopt;
            timeout = *t;
        }
        return WaitFor{tk[1].text, st, timeout};
    }
    if (verb == "wait-log") {
        if (!need(1, "wait-log TEXT [TIMEOUT]"))
            return std::nullopt;
        WaitLog w;
        text_and_timeout(1, w.text, w.timeout);
        return w;
    }
    if (verb == "expect-text") {
        if (!need(1, "expect-text PATH TEXT"))
            return std::nullopt;
        return ExpectText{tk[1].text, argc >= 2 ? rest(line, tk, 2, tk.size()) : std::string()};
    }
    if (verb == "screenshot") {
        if (!exactly(1, "screenshot FILE"))
            return std::nullopt;
        return Screenshot{tk[1].text};
    }
    if (verb == "tree") {
        if (argc > 1) {
            error = "usage: tree [PATH]";
            return std::nullopt;
        }
        return Tree{argc == 1 ? tk[1].text : std::string()};
    }
    if (verb == "props") {
        if (!exactly(1, "props PATH")) return std::nullopt;
        return Props{tk[1].text};
    }
    if (verb == "expect-prop") {
        if (!need(2, "expect-prop PATH KEY VALUE")) return std::nullopt;
        return ExpectProp{tk[1].text, tk[2].text,
                          argc >= 3 ? rest(line, tk, 3, tk.size()) : std::string()};
    }
    if (verb == "host-msg") {
        if (!need(1, "host-msg METHOD TEXT"))
            return std::nullopt;
        return HostMsg{tk[1].text, argc >= 2 ? rest(line, tk, 2, tk.size()) : std::string()};
    }
    if (verb == "frame-stats") {
        if (!exactly(0, "frame-stats"))
            return std::nullopt;
        return FrameStats{};
    }
    if (verb == "close-window") {
        if (!exactly(0, "close-window"))
            return std::nullopt;
        return CloseWindow{};
    }
    if (verb == "web-tap") {
        if (!exactly(2, "web-tap X Y")) return std::nullopt;
        auto x = number(1, "X");
        auto y = x ? number(2, "Y") : std::nullopt;
        if (!y) return std::nullopt;
        return WebTap{static_cast<float>(*x), static_cast<float>(*y)};
    }
    if (verb == "web-tap-link") {
        if (!need(1, "web-tap-link TEXT [TIMEOUT]")) return std::nullopt;
        WebTapLink w;
        text_and_timeout(1, w.text, w.timeout);
        return w;
    }
    if (verb == "web-open") {
        if (!exactly(1, "web-open URL")) return std::nullopt;
        return WebOpen{tk[1].text};
    }
    if (verb == "wait-web") {
        if (argc > 1) {
            error = "usage: wait-web [TIMEOUT]";
            return std::nullopt;
        }
        double timeout = kDefaultTimeout;
        if (argc == 1) {
            auto t = number(1, "TIMEOUT");
            if (!t) return std::nullopt;
            timeout = *t;
        }
        return WaitWeb{timeout};
    }
    if (verb == "network") {
        if (!exactly(1, "network on|off") || (tk[1].text != "on" && tk[1].text != "off")) {
            error = "usage: network on|off";
            return std::nullopt;
        }
        // Only `on` and `off` get this far, so one comparison settles the value.
        return Network{tk[1].text == "on"};
    }
    if (verb == "quit") {
        if (!exactly(0, "quit"))
            return std::nullopt;
        return Quit{};
    }
    error = "unknown command: " + verb;
    return std::nullopt;
}

}  // namespace

// Does not stop at a bad line: a script with three typos yields three errors, in line order,
// beside the commands that did parse. Callers have to test ok() before running the commands.
Script parse_script(std::string_view text) {
    Script script;
    int number = 0;
    std::size_t pos = 0;
    // `<=` lets an empty last line through. For "a\n" the second pass starts at position 2, the
    // text's size, finds an empty line and ends. Empty text takes the same path and gives an empty
    // script.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        // Counted before blank and comment lines are skipped, so the numbers match those in an
        // editor.
        ++number;
        const std::string line = strip(text.substr(pos, nl - pos));
        pos = nl + 1;
        // The line is already stripped, so an indented '#' starts a comment too. A '#' further
        // along is ordinary text.
        if (line.empty() || line[0] == '#') {
            if (nl == text.size())
                break;
            continue;
        }
        std::string error;
        if (auto action = parse_line(line, error)) {
            script.commands.push_back({number, line, std::move(*action)});
        } else {
            script.errors.push_back({number, error});
        }
        if (nl == text.size())
            break;
    }
    return script;
}

// The result is empty only when the file cannot be opened. Errors in the script's lines do not
// show in `error`; they are in the returned Script.
std::optional<Script> read_script_file(const std::string& path, std::string& error) {
    std::string text;
    if (path == "-") {
        // Reads to the end of the input, so with a pipe nothing is parsed until the writer closes
        // it.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot read script " + path;
            return std::nullopt;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return parse_script(text);
}

}  // namespace pelumo::automation
