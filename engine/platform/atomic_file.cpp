/*
 * Replaces, creates and reads small files whole through POSIX calls, with the system's reason as
 * text when a write or read fails. Both writers get a flushed temporary file from write_temporary
 * and differ in how it takes its final name: rename() replaces a target, link() refuses an
 * existing one. Both then flush the folder. The temporary sits beside the target because neither
 * call can cross file systems. A process killed midway can leave one behind, which
 * remove_stale_temporaries recognises by its name.
 */
#include "engine/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace pelumo {
namespace {

namespace fs = std::filesystem;

// Used both to make and to find temporaries: for "device_id" the name is "device_id.tmp-" plus six
// characters.
constexpr std::string_view kTempMarker = ".tmp-";

// The error number is passed in, not read from errno here, so a caller can save it before clean-up
// calls that may change errno.
std::string errno_text(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// Owns a file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool close_checked() {
        // The descriptor is given up before close() runs, so the destructor cannot close the same
        // number again, which might by then belong to another open file. Holding no descriptor
        // counts as success.
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

fs::path folder_of(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write() may take fewer bytes than offered, so the rest goes round again. EINTR means
        // that a signal came before anything was written, and the same bytes are offered once
        // more.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sync_folder(const fs::path& dir, std::string& error) {
    // A file's name is stored in its folder, so flushing the file alone would not make a new or
    // changed name durable.
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno_text("cannot open folder", dir, errno);
        return false;
    }
    if (::fsync(fd.get()) != 0) {
        error = errno_text("cannot flush folder", dir, errno);
        return false;
    }
    return true;
}

// Writes `bytes` into a fresh temporary file beside `target`, flushed to disk. Returns its path,
// or empty with `error` set (nothing is left behind then).
fs::path write_temporary(const fs::path& target, std::string_view bytes, unsigned mode,
                         std::string& error) {
    // mkostemp() overwrites the six X's in place, so it needs a writable buffer with a closing
    // NUL; the real path is read back from that buffer afterwards.
    std::string name = target.string() + std::string(kTempMarker) + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    Fd fd(::mkostemp(buffer.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno_text("cannot create a temporary file for", target, errno);
        return {};
    }
    fs::path temp(buffer.data());
    auto fail = [&](const char* what) {
        // The text is built first because closing and unlinking may overwrite errno.
        error = errno_text(what, temp, errno);
        fd.reset();
        ::unlink(temp.c_str());
        return fs::path();
    };
    // Set before the contents are written, so they are never on disk under another mode. Unlike a
    // mode given at creation, fchmod() is not narrowed by the umask.
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        return fail("cannot set the mode of");
    if (!write_all(fd.get(), bytes))
        return fail("cannot write");
    // This must come before the file gets its final name; otherwise a power loss could leave that
    // name on an empty or partly written file.
    if (::fsync(fd.get()) != 0)
        return fail("cannot flush");
    // Some file systems report a failed write only at close, so the result counts here.
    if (!fd.close_checked())
        return fail("cannot close");
    return temp;
}

}  // namespace

FileWriteResult write_file_atomically(const fs::path& target, std::string_view bytes,
                                      unsigned mode) {
    FileWriteResult result;
    fs::path temp = write_temporary(target, bytes, mode, result.error);
    if (temp.empty())
        return result;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        result.error = errno_text("cannot rename the new file over", target, errno);
        ::unlink(temp.c_str());
        return result;
    }
    // The rename is done; flushing the folder makes it survive a power loss as well.
    result.ok = sync_folder(folder_of(target), result.error);
    // If only the folder flush failed, ok is false although the target already holds the new
    // bytes.
    return result;
}

FileCreateResult create_file_atomically(const fs::path& target, std::string_view bytes,
                                        unsigned mode) {
    FileCreateResult result;
    fs::path temp = write_temporary(target, bytes, mode, result.error);
    if (temp.empty())
        return result;
    // link() fails when the target exists, unlike rename(), which would replace it.
    int rc = ::link(temp.c_str(), target.c_str());
    // Saved before unlink() can change it. After a successful link() both names lead to the same
    // file, so dropping the temporary one leaves the target whole.
    int err = errno;
    ::unlink(temp.c_str());
    if (rc != 0) {
        if (err == EEXIST) {
            // An existing target leaves ok false and error empty, so callers test existed before
            // they report a failure.
            result.existed = true;
        } else {
            result.error = errno_text("cannot create", target, err);
        }
        return result;
    }
    result.ok = sync_folder(folder_of(target), result.error);
    return result;
}

FileReadResult read_whole_file(const fs::path& path) {
    FileReadResult result;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // An absent file gets its own status because callers may create one then, while a file
        // that exists but cannot be opened stays Failed.
        if (errno == ENOENT) {
            result.status = FileReadResult::Status::Missing;
        } else {
            result.error = errno_text("cannot open", path, errno);
        }
        return result;
    }
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno_text("cannot read", path, errno);
            // Bytes read before the error are dropped, so a partial file cannot pass for the
            // whole; the status is still the initial Failed.
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        result.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    result.status = FileReadResult::Status::Ok;
    return result;
}

std::optional<fs::path> set_file_aside(const fs::path& path) {
    std::error_code ec;
    // With ".corrupt-1" and ".corrupt-2" taken, the file becomes ".corrupt-3". The search gives up
    // after 9999.
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = path.string() + ".corrupt-" + std::to_string(n);
        if (fs::exists(aside, ec))
            continue;
        if (::rename(path.c_str(), aside.c_str()) != 0)
            return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

void remove_stale_temporaries(const fs::path& target) {
    std::error_code ec;
    const std::string prefix = target.filename().string() + std::string(kTempMarker);
    // Matching is by name alone, so call this while no write of the same target is under way. A
    // folder that cannot be opened gives an empty loop.
    for (const auto& entry : fs::directory_iterator(folder_of(target), ec)) {
        const std::string name = entry.path().filename().string();
        // The six is the length of mkostemp()'s suffix. For "device_id" the prefix has 14
        // characters, so "device_id.tmp-Ab12Cd" (20) goes and "device_id.tmp-Ab12Cd.bak" (24)
        // stays.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            fs::remove(entry.path(), ec);
        }
    }
}

}  // namespace pelumo
