// The real app and the reference server as processes for end-to-end tests. `ReferenceServer`
// starts `pelumo-server` on a free loopback port with the sample content and development codes
// (the port is the one the server itself bound, so nothing else can take it meanwhile) and reads
// the last code sent to a number. `ScriptedApp` runs `pelumo --headless --fixed-dt 0.02` reading
// its script from a pipe, so a test can add commands while it runs (a text-message code exists
// only once the app asked for it), and reads its output (standard output and error) line by line.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace pelumo::testing {

class ReferenceServer {
public:
    // Starts the server with its database and log in `dir`; started() tells whether it is up.
    explicit ReferenceServer(const std::filesystem::path& dir,
                             const std::vector<std::string>& extra_args = {});
    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string url() const;
    // The code the server last sent to `phone` (development codes), or "" when none.
    std::string LastCode(const std::string& phone) const;
    std::filesystem::path database() const { return dir_ / "server.sqlite"; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<BackgroundProcess> process_;
    int port_ = 0;
};

class ScriptedApp {
public:
    // Runs the app on `server_url` with its folders and log in `dir`; `extra_args` follow.
    ScriptedApp(const std::filesystem::path& dir, const std::string& server_url,
                const std::string& log_name = "pelumo.log",
                const std::vector<std::string>& extra_args = {});
    // Any other command line.
    explicit ScriptedApp(const std::vector<std::string>& argv);
    ~ScriptedApp();
    ScriptedApp(const ScriptedApp&) = delete;
    ScriptedApp& operator=(const ScriptedApp&) = delete;

    // Sends script lines (a final line break is added when missing).
    void Send(const std::string& lines);
    // Reads output until a line contains `text`; false when the app ends or says nothing for two
    // minutes first. Everything read is kept in output().
    bool ReadUntil(const std::string& text);
    // Ends the script and waits for the app; its exit code, or 128 + the signal that ended it.
    // An app still running a minute after its output ended is killed (and says so in output()).
    int Finish();
    const std::string& output() const { return output_; }

private:
    static constexpr int kExitWaitMs = 60000;
    void Spawn(const std::vector<std::string>& argv);
    int pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
    std::string output_;
};

// The paths of the built programs.
std::filesystem::path built_program(const std::string& name);

// Whether `output` holds a report of the address, leak or undefined-behaviour sanitizer.
bool has_sanitizer_report(const std::string& output);

}  // namespace pelumo::testing
