// Runs a program for a test and collects what it printed (standard output and error together)
// and its exit code. Arguments are passed as a vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace pelumo::testing {

struct ProcessResult {
    int exit_code = -1;
    std::string output;
};

// `input` is written to the program's standard input (then closed).
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {});

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

}  // namespace pelumo::testing
