// Small file helpers for the platform tests.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pelumo::testing {

// A file that cannot be opened reads as an empty string.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the content; the stream closes on return, so the next read sees all bytes.
inline void spit(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned file_mode(const std::filesystem::path& path) {
    struct stat st {};
    // No masked mode can equal this value.
    if (::stat(path.c_str(), &st) != 0)
        return 0xFFFFFFFFu;
    // Drops the file type: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

}  // namespace pelumo::testing
