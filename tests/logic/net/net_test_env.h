// Test surroundings of the API client: a platform in a temporary data folder, the frame loop on
// the simulated clock, an HTTP client, and a loopback stub server that answers canned replies or
// passes requests on to the reference server, recording what it was sent.
#pragma once

#include <httplib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "support/stub_server.h"
#include "support/temp_dir.h"

namespace pelumo::testing {

// A platform (data folder in a temporary directory, every server at `server_url`), the frame loop
// with dt 0.02 and an HTTP client, installed as the run's services while it lives.
class NetEnv {
public:
    explicit NetEnv(const std::string& server_url, const std::string& config_json = {});
    ~NetEnv();
    Platform& platform() { return *platform_; }
    FrameLoop& loop() { return loop_; }
    const std::filesystem::path& data() const { return data_; }
    // Runs frames until `done` holds; false when it does not within a few seconds.
    bool pump(const std::function<bool()>& done);
    // Runs `frames` frames.
    void run(int frames);

private:
    TempDir dir_;
    std::filesystem::path data_;
    FrameLoop loop_{0.02};
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<HttpClient> http_;
};

// The names of a URL-encoded form body, in order.
std::vector<std::string> form_names(const std::string& body);
// The value of field `name` in a URL-encoded form body (decoded), "" when absent.
std::string form_value(const std::string& body, const std::string& name);
std::string read_text(const std::filesystem::path& file);

}  // namespace pelumo::testing
