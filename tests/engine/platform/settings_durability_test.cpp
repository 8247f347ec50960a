// Stored settings must survive a crash at any moment of a save: a child process saves in a loop
// with growing content and is killed with SIGKILL at varied moments; after every kill the file
// opens cleanly and holds one complete generation, never a torn mixture.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/stored_settings.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

// The content of generation `g`: sizes cycle from 2 KiB to about 200 KiB so saves take many writes.
std::string payload_for(int g) {
    std::string head = "generation " + std::to_string(g) + ":";
    std::string out;
    const std::size_t size = 2048 * static_cast<std::size_t>(1 + g % 97);
    out.reserve(size);
    while (out.size() < size) out += head;
    out.resize(size);
    return out;
}

float ratio_for(int g) {
    return static_cast<float>(g) / 7.0f;
}

// Runs in the child: continues from what is on disk, saves generation after generation and
// reports each completed save on `report`.
[[noreturn]] void save_forever(const std::filesystem::path& file, int report) {
    Log::set_stderr(false);
    StoredSettings s(file);
    int g = s.get_int("generation", 0);
    for (int n = 0; n < 1000000; ++n) {
        ++g;
        s.set_string("payload", payload_for(g));
        s.set_float("ratio", ratio_for(g));
        s.set_int("generation", g);
        if (!s.save())
            ::_exit(3);
        if (::write(report, &g, sizeof g) != sizeof g)
            ::_exit(4);
    }
    ::_exit(0);
}

struct FileState {
    ino_t inode = 0;
    off_t size = -1;
    timespec mtime{};
    std::size_t entries = 0;
    bool operator==(const FileState& o) const {
        return inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && entries == o.entries;
    }
};

FileState state_of(const std::filesystem::path& dir, const std::filesystem::path& file) {
    FileState st;
    struct stat s {};
    if (::stat(file.c_str(), &s) == 0) {
        st.inode = s.st_ino;
        st.size = s.st_size;
        st.mtime = s.st_mtim;
    }
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++st.entries;
    }
    return st;
}

// Spins (yielding, never sleeping) until the folder or the file changes, or for a bounded time.
void wait_for_save_activity(const std::filesystem::path& dir, const std::filesystem::path& file) {
    const FileState before = state_of(dir, file);
    fprintf(stderr, "watch size %ld\n", (long)before.size);
    for (int i = 0; i < 2000000; ++i) {
        if (!(state_of(dir, file) == before)) {
            fprintf(stderr, "activity after %d\n", i);
            return;
        }
        sched_yield();
    }
}

TEST(StoredSettingsDurability, KillDuringSaveLeavesOldOrNewContent) {
    testing::TempDir dir;
    const auto file = dir / "settings.json";
    int on_disk = 0;  // the generation the file held after the previous kill
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            save_forever(file, fds[1]);
        }
        ::close(fds[1]);
        // Wait for a varied number of completed saves. Then every other round kills at once, at
        // whatever point the child has reached; the others watch the folder and kill once the
        // next save has visibly begun (a new file, or the settings file changing), after a varied
        // number of yields, so the kill lands early, midway or late in the write.
        const int saves = 1 + round % 3;
        int reported = on_disk;
        for (int i = 0; i < saves; ++i) {
            int g = 0;
            ASSERT_EQ(::read(fds[0], &g, sizeof g), static_cast<ssize_t>(sizeof g));
            reported = g;
        }
        if (round % 2 == 1)
            wait_for_save_activity(dir.path(), file);
        for (int i = 0, n = (round * 7919) % 300; i < n; ++i) sched_yield();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;

        auto log = LogCapture::attach();
        StoredSettings s(file);
        ASSERT_EQ(log->size(), 0u) << "round " << round << ": " << log->messages().front();
        const int g = s.get_int("generation", -1);
        ASSERT_GE(g, reported) << "round " << round << ": a reported save is missing";
        ASSERT_EQ(s.get_string("payload"), payload_for(g)) << "round " << round;
        ASSERT_EQ(s.get_float("ratio"), ratio_for(g)) << "round " << round;
        ASSERT_EQ(s.keys().size(), 3u);
        on_disk = g;
    }
    // Opening removed what the killed saves left behind: only the settings file remains.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace pelumo
