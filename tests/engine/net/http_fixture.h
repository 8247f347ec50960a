// The fixture the HTTP client's tests share: a simulated frame loop whose queue receives the
// client's deliveries, a scratch folder, a loopback server, and a client made on first use.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/frame_loop.h"
#include "engine/net/http_client.h"
#include "test_server.h"

namespace pelumo::testing {

// What a completion callback saw.
struct Outcome {
    int calls = 0;
    HttpResponse response;
    HttpDoneFn callback() {
        return [this](const HttpResponse& r) {
            ++calls;
            response = r;
        };
    }
};

class HttpTest : public ::testing::Test {
protected:
    HttpClient& client() {
        if (!client_)
            client_ = std::make_unique<HttpClient>(loop.queue(), config);
        return *client_;
    }
    void drop_client() { client_.reset(); }

    // Runs frames until `o` has its outcome, then a few more to show no second one follows.
    const HttpResponse& wait(Outcome& o) {
        EXPECT_TRUE(run_until(loop, [&] { return o.calls > 0; })) << "no outcome arrived";
        for (int i = 0; i < 3; ++i) loop.run_frame();
        EXPECT_EQ(o.calls, 1);
        return o.response;
    }

    FrameLoop loop{0.02};
    ScratchDir dir;
    TestServer server;
    HttpClientConfig config;

private:
    std::unique_ptr<HttpClient> client_;  // declared last: goes before the server
};

}  // namespace pelumo::testing
