// Runs a program for a test and collects what it printed (standard output and error together)
// and its exit code. Arguments are passed as a vector, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pelumo::testing {

struct ProcessResult {
    int exit_code = -1;
    std::string output;
};

// `input` is written to the program's standard input (then closed).
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {});

// A program running beside the test (a server): its standard output is read line by line, its
// standard error goes to a file; it is killed and reaped when the object goes.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::string& stderr_file);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    bool started() const { return pid_ > 0; }
    // The next line of standard output, or "" when the program ends or says nothing for
    // `timeout_ms`.
    std::string read_line(int timeout_ms = 30000);

private:
    int pid_ = -1;
    int out_ = -1;
};

}  // namespace pelumo::testing
