// The resident memory of this process, for benchmarks that report it as a counter.
#pragma once

#include <fstream>
#include <string>

namespace pelumo::bench {

// This process's resident set in megabytes ("VmRSS" of /proc/self/status), 0 when unknown.
inline double resident_megabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace pelumo::bench
