/*
 * Sets up a platform, a frame loop and an HTTP client for a test and publishes them through
 * Services until the environment is destroyed. Tests then advance the loop with pump or run. The
 * free functions take apart form bodies and read files back for comparison.
 */
#include "tests/logic/net/net_test_env.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/runtime/services.h"

namespace pelumo::testing {

NetEnv::NetEnv(const std::string& server_url, const std::string& config_json)
    : data_(dir_.path() / "data") {
    PlatformOptions options;
    options.folders.data_dir = data_.string();
    options.folders.cache_dir = (dir_.path() / "cache").string();
    options.config.server = server_url;
    if (!config_json.empty()) {
        const auto file = dir_.path() / "config.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Platform::open is given the file's path.
        std::ofstream(file) << config_json;
        options.config.config_file = file.string();
    }
    options.headless = true;
    std::string error;
    platform_ = Platform::open(options, error);
    // Throwing here skips the destructor, which is harmless to Services because nothing has been
    // installed yet.
    if (!platform_)
        throw std::runtime_error("platform: " + error);
    http_ = std::make_unique<HttpClient>(loop_.queue());
    Services services;
    services.loop = &loop_;
    services.platform = platform_.get();
    services.http = http_.get();
    Services::install(services);
}

NetEnv::~NetEnv() {
    // Services holds plain pointers into this object, so they are withdrawn before the client
    // goes; the loop whose queue the client was given outlives it.
    Services::clear();
    http_.reset();
}

bool NetEnv::pump(const std::function<bool()>& done) {
    // The limit is ten seconds of real time, although the loop's own clock is simulated. A
    // condition that already holds returns true without running a frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        loop_.run_frame();
    }
    return true;
}

void NetEnv::run(int frames) {
    for (int i = 0; i < frames; ++i) loop_.run_frame();
}

std::vector<std::string> form_names(const std::string& body) {
    std::vector<std::string> names;
    std::stringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');)
        names.push_back(pair.substr(0, pair.find('=')));
    return names;
}

std::string form_value(const std::string& body, const std::string& name) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string read_text(const std::filesystem::path& file) {
    // Binary mode keeps line endings as stored; a file that cannot be opened reads as empty text.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace pelumo::testing
