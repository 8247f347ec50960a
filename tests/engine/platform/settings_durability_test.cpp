// Stored settings must survive a crash at any moment of a save: a child process saves in a loop
// with growing content and is killed with SIGKILL at varied moments; after every kill the file
// opens cleanly and holds one complete generation, never a torn mixture.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/stored_settings.h"
#include "temp_folder.h"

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

TEST(StoredSettingsDurability, KillDuringSaveLeavesOldOrNewContent) {
    testing::TempFolder dir;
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
        // Wait for a varied number of completed saves, then a varied number of yields, so the
        // kill lands at different points of the save that follows.
        const int saves = 1 + round % 3;
        int reported = on_disk;
        for (int i = 0; i < saves; ++i) {
            int g = 0;
            ASSERT_EQ(::read(fds[0], &g, sizeof g), static_cast<ssize_t>(sizeof g));
            reported = g;
        }
        for (int i = 0, n = (round * 7919) % 400; i < n; ++i) sched_yield();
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
