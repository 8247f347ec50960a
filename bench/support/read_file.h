// Reading a whole file, for benchmarks that load content sources and templates directly.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pelumo::bench {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace pelumo::bench
