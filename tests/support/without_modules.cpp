/*
 * Copies the running test program into a temporary folder, by hard link where possible, and runs a
 * single case there with an environment variable as the mark that running_without_modules() looks
 * for.
 */
#include "support/without_modules.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pelumo::testing {

bool running_without_modules() {
    const char* flag = std::getenv("PELUMO_TEST_WITHOUT_MODULES");
    return flag && std::string(flag) == "1";
}

ProcessResult rerun_without_modules(const std::string& test) {
    TempDir dir;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path copy = dir.path() / "bin" / self.filename();
    std::filesystem::create_directories(copy.parent_path());
    std::error_code ec;
    // A symbolic link would not do: /proc/self/exe would lead back to the original's folder.
    std::filesystem::create_hard_link(self, copy, ec);  // same file system: no copy needed
    if (ec)
        std::filesystem::copy_file(self, copy);
    ProcessResult r = run_process(
        {"/usr/bin/env", "PELUMO_TEST_WITHOUT_MODULES=1", copy.string(), "--gtest_filter=" + test});
    const std::string passed = "[  PASSED  ] 1 test.";
    // googletest exits with 0 when the filter matches nothing, so a mistyped name would otherwise
    // count as passed.
    if (r.exit_code == 0 && r.output.find(passed) == std::string::npos) {
        r.exit_code = -1;  // the case did not run
        r.output += "\n(the copy ran no test named " + test + ")";
    }
    return r;
}

}  // namespace pelumo::testing
