/*
 * Drives a server and an app as child processes. ReferenceServer learns its port from the first
 * line the server prints, and its HTTP calls and address rest on that port. ScriptedApp forks the
 * app with two pipes: Send writes script lines to one, and ReadUntil collects the other in buffer_
 * and moves it line by line to output_. Finish closes the script, drains the rest and reaps the
 * app; after it, Send does nothing.
 */
#include "support/scripted_app.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelumo::testing {

namespace fs = std::filesystem;

fs::path built_program(const std::string& name) {
    return fs::path(PELUMO_BINARY_DIR) / "bin" / name;
}

bool has_sanitizer_report(const std::string& output) {
    // UndefinedBehaviorSanitizer prints "runtime error:" and by default lets the program go on, so
    // an exit code of 0 does not rule a report out.
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "runtime error:", "ERROR: UndefinedBehaviorSanitizer"})
        if (output.find(mark) != std::string::npos)
            return true;
    return false;
}

ReferenceServer::ReferenceServer(const fs::path& dir, const std::vector<std::string>& extra_args)
    : dir_(dir) {
    // Port 0 lets the system choose a free port; the server's first line then names it.
    std::vector<std::string> argv = {built_program("pelumo-server").string(),
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     database().string(),
                                     "--content",
                                     (fs::path(PELUMO_BINARY_DIR) / "content").string(),
                                     "--web",
                                     (fs::path(PELUMO_SOURCE_DIR) / "server" / "web").string(),
                                     "--dev-codes"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    process_ = std::make_unique<BackgroundProcess>(argv, (dir_ / "server.log").string());
    if (!process_->started())
        return;
    // A loaded machine can take a while to start a server; a dead one ends the wait at once.
    const std::string first = process_->read_line(180000);
    const std::string prefix = "listening on 127.0.0.1:";
    if (first.rfind(prefix, 0) == 0)
        port_ = std::stoi(first.substr(prefix.size()));
}

std::string ReferenceServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string ReferenceServer::LastCode(const std::string& phone) const {
    httplib::Client client("127.0.0.1", port_);
    auto reply = client.Get("/dev/last-code?phone=" + phone);
    // A failed connection and a status other than 200 both give "", so the caller cannot tell them
    // apart.
    return reply && reply->status == 200 ? reply->body : "";
}

ScriptedApp::ScriptedApp(const fs::path& dir, const std::string& server_url,
                         const std::string& log_name, const std::vector<std::string>& extra_args) {
    std::vector<std::string> argv = {built_program("pelumo").string(),
                                     "--headless",
                                     "--fixed-dt",
                                     "0.02",
                                     "--server",
                                     server_url,
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--cache-dir",
                                     (dir / "cache").string(),
                                     "--log",
                                     (dir / log_name).string(),
                                     "--script",
                                     "-"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    Spawn(argv);
}

ScriptedApp::ScriptedApp(const std::vector<std::string>& argv) {
    Spawn(argv);
}

void ScriptedApp::Spawn(const std::vector<std::string>& argv) {
    // Lines sent after the app has quit must not end the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return;
    pid_ = fork();
    // In the child, standard output and error share one pipe, which keeps their lines in the order
    // written. in[1] must be closed here, or the app would hold its own input open and never see
    // the script end.
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(in[1]);
        close(out[0]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test program; 127 is the shell's code for a command not found.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

ScriptedApp::~ScriptedApp() {
    if (to_ >= 0)
        close(to_);
    // Finish() sets pid_ to -1, so this kills only an app that was never finished.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0)
        close(from_);
}

void ScriptedApp::Send(const std::string& lines) {
    if (to_ < 0 || lines.empty())
        return;
    // Without the break, Send("a") and then Send("b") would arrive as one line "ab".
    const std::string text = lines.back() == '\n' ? lines : lines + "\n";
    std::size_t done = 0;
    // A pipe may take only part of the text in one write.
    while (done < text.size()) {
        const ssize_t n = write(to_, text.data() + done, text.size() - done);
        if (n <= 0)
            return;  // the app has ended; Finish() tells how
        done += static_cast<std::size_t>(n);
    }
}

bool ScriptedApp::ReadUntil(const std::string& text) {
    for (;;) {
        // Lines already buffered are looked at before more is read. With "a\nb\nc" in buffer_,
        // ReadUntil("a") consumes the first line and leaves "b\nc" for the next call.
        const auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            const std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            output_ += line + "\n";
            if (line.find(text) != std::string::npos)
                return true;
            continue;
        }
        if (from_ < 0)
            return false;
        pollfd p{from_, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(from_, chunk, sizeof chunk);
        if (n <= 0) {
            // The output ended without a line break: the rest is kept as it is, but not searched
            // for `text`.
            output_ += buffer_;
            buffer_.clear();
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

int ScriptedApp::Finish() {
    // End of input is what ends the script, so this must come before the draining below.
    if (to_ >= 0)
        close(to_);
    to_ = -1;
    // A text the app is not expected to print, so this reads to the end of the output or until two
    // minutes of silence.
    ReadUntil("\x01never printed");
    // The output ends when the app does, unless something it started still holds the pipe; an
    // app that does not end is a hang to report, not a test that waits for ever.
    int status = 0;
    bool ended = pid_ <= 0;
    for (int waited = 0; !ended && waited < kExitWaitMs; waited += 50) {
        // WNOHANG returns 0 while the app runs, and a negative result means there is nothing to
        // wait for. At 50 ms a round, 60000 ms make 1200 rounds.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        ended = r == pid_ || r < 0;
        if (!ended)
            usleep(50 * 1000);
    }
    if (!ended) {
        output_ += "[scripted app] still running " + std::to_string(kExitWaitMs / 1000) +
                   " s after its script ended: killed\n";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Once reaped, the number may go to another process, which the destructor must not kill.
    pid_ = -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A crash by SIGSEGV (11) gives 139, and an app killed above gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace pelumo::testing
