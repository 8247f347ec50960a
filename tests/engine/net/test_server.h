// Test helpers for the HTTP client: the loopback stub server and the temporary folder of the test
// support, running frames until something has happened, and reading and writing whole files.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/frame_loop.h"
#include "support/stub_server.h"
#include "support/temp_dir.h"

namespace pelumo::testing {

// The names these tests grew up with.
using TestServer = StubServer;
using ScratchDir = TempDir;

// Runs frames of `loop` until `done()` holds; false when `limit` of real time passed first.
bool run_until(FrameLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits (without running frames) until something was posted to `queue`, at most `limit`.
void wait_for_post(const MainThreadQueue& queue,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

}  // namespace pelumo::testing
