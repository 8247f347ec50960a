// What a hostile server cannot make a request cost: a reply kept in memory stops at its limit,
// whether the length is announced or not; a trickle below the lowest rate and a transfer that
// goes on for ever end as network errors, a download leaving nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "http_fixture.h"

namespace pelumo::testing {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Serves `chunk` bytes every `pause` until the client goes or the server stops; with
// `announced` > 0 the reply claims that length up front.
void serve_stream(httplib::Server& http, const std::string& path, std::size_t chunk,
                  std::chrono::milliseconds pause, std::uint64_t announced,
                  std::atomic<std::uint64_t>* sent) {
    http.Get(path, [=](const httplib::Request&, httplib::Response& res) {
        auto stream = [=](httplib::DataSink& sink) {
            const std::string block(chunk, 'x');
            while (sink.is_writable()) {
                if (!sink.write(block.data(), block.size()))
                    return false;
                *sent += block.size();
                if (pause.count() > 0)
                    std::this_thread::sleep_for(pause);
            }
            return false;
        };
        if (announced > 0) {
            res.set_content_provider(announced, "application/json",
                                     [stream](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         return stream(sink);
                                     });
        } else {
            res.set_chunked_content_provider(
                "application/json",
                [stream](std::size_t, httplib::DataSink& sink) { return stream(sink); });
        }
    });
}

class HttpLimitsTest : public HttpTest {
protected:
    std::atomic<std::uint64_t> sent{0};
};

TEST_F(HttpLimitsTest, AReplyKeptInMemoryStopsAtItsLimit) {
    struct Case {
        const char* path;
        std::uint64_t announced;
        const char* error;
    };
    const Case cases[] = {
        {"/announced", 8ull * 1024 * kMiB, "announces"},  // 8 GiB claimed: refused at once
        {"/endless", 0, "larger than the limit"},         // no length: refused at the limit
    };
    config.limits.max_reply_bytes = kMiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sent = 0;
        serve_stream(server.http(), c.path, 64 * 1024, std::chrono::milliseconds(0), c.announced,
                     &sent);
        Outcome o;
        client().get(server.url(c.path), o.callback());
        const HttpResponse& r = wait(o);
        EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(r.body.empty());
        // The client hung up soon after the limit; far less than the claimed or endless reply
        // crossed the wire (socket buffers hold some megabytes).
        EXPECT_LT(sent.load(), 64 * kMiB);
    }
}

TEST_F(HttpLimitsTest, TheMemoryLimitLeavesDownloadsToAFileAlone) {
    config.limits.max_reply_bytes = kMiB;
    const std::string body(3 * kMiB, 'b');
    server.http().Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    Outcome o;
    client().get_to_file(server.url("/big.bin"), dir / "big.bin", o.callback());
    ASSERT_EQ(wait(o).outcome, HttpOutcome::Success) << o.response.error;
    EXPECT_EQ(std::filesystem::file_size(dir / "big.bin"), body.size());
}

TEST_F(HttpLimitsTest, ATrickleBelowTheLowestRateEnds) {
    // 2 bytes every 50 ms: 40 bytes a second, alive but useless.
    serve_stream(server.http(), "/trickle", 2, std::chrono::milliseconds(50), 0, &sent);
    config.limits.min_rate = 1024;
    config.limits.min_rate_window = std::chrono::seconds(1);
    Outcome o;
    client().get(server.url("/trickle"), o.callback());
    const HttpResponse& r = wait(o);
    EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
    EXPECT_NE(r.error.find("too slow"), std::string::npos) << r.error;
}

TEST_F(HttpLimitsTest, ATransferThatNeverEndsHitsItsTimeLimit) {
    // Fast enough for the rate rule (about 400 KB/s), but endless.
    serve_stream(server.http(), "/forever", 8 * 1024, std::chrono::milliseconds(20), 0, &sent);
    config.limits.max_reply_bytes = 0;
    config.limits.request_timeout = std::chrono::milliseconds(800);
    config.limits.download_timeout = std::chrono::milliseconds(800);
    for (const bool to_file : {false, true}) {
        SCOPED_TRACE(to_file ? "download" : "in memory");
        Outcome o;
        if (to_file)
            client().get_to_file(server.url("/forever"), dir / "forever.bin", o.callback());
        else
            client().get(server.url("/forever"), o.callback());
        const HttpResponse& r = wait(o);
        EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
        EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(dir.files().empty()) << ::testing::PrintToString(dir.files());
}

}  // namespace
}  // namespace pelumo::testing
