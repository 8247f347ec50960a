/*
 * Starts programs with posix_spawn and ties them to the test through pipes. run_process feeds the
 * input from a second thread while the calling thread drains the output, and reaps the child only
 * after both are done. BackgroundProcess instead keeps the read end and the process id for as long
 * as the object lives and hands the output out line by line. Both set up file actions first and
 * pass them to spawn, which uses them up.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pelumo::testing {
namespace {

// Starts `argv` with `actions` (which it then destroys); posix_spawn's result.
int spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, pid_t& pid) {
    // The pointers borrow the strings of `argv`, and the list must end in null. posix_spawn does
    // not search PATH, so argv[0] has to be a path.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
    int out_pipe[2];
    int in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    // Only the copies stay open: a program that leaves something running (a daemon) must not
    // keep the output pipe open, or reading it would never end.
    if (out_pipe[1] > 2)
        posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
    if (in_pipe[0] > 2)
        posix_spawn_file_actions_addclose(&actions, in_pipe[0]);
    pid_t pid = 0;
    const int rc = spawn(argv, actions, pid);
    // While the parent still held this write end, the read loop below would never see the end of
    // the output.
    close(out_pipe[1]);
    close(in_pipe[0]);
    ProcessResult result;
    if (rc != 0) {
        close(out_pipe[0]);
        close(in_pipe[1]);
        result.output = "cannot start " + argv[0];
        return result;
    }
    // A child that fills the output pipe before reading its input would deadlock with a parent
    // that writes first, hence the thread. Closing `fd` gives the child its end of input.
    std::thread writer([fd = in_pipe[1], input] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = write(fd, input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
    });
    char buf[4096];
    for (;;) {
        const ssize_t n = read(out_pipe[0], buf, sizeof buf);
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<std::size_t>(n));
    }
    close(out_pipe[0]);
    writer.join();
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is told as shells do: SIGKILL (9) gives 128 + 9 = 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::string& stderr_file) {
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (out[1] > 2)
        posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int rc = spawn(argv, actions, pid);
    close(out[1]);
    out_ = out[0];
    pid_ = rc == 0 ? pid : -1;
}

BackgroundProcess::~BackgroundProcess() {
    // A failed start leaves -1 here, and kill(-1) would signal every process it may reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
}

std::string BackgroundProcess::read_line(int timeout_ms) {
    std::string line;
    char c;
    for (;;) {
        // The timeout starts again for each byte. Reading single bytes leaves whatever follows the
        // line break in the pipe for the next call.
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0 || read(out_, &c, 1) != 1)
            return line;
        if (c == '\n')
            return line;
        line += c;
    }
}

}  // namespace pelumo::testing
