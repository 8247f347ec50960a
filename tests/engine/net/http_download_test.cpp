#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_fixture.h"

namespace pelumo::testing {
namespace {

std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return data;
}

// Serves `data` at `path`, holding the second half back until the server's gate opens (or the
// whole body when `cut_off`, which instead drops the connection halfway).
void serve_in_halves(TestServer& server, const std::string& path, const std::string& data,
                     bool cut_off = false) {
    server.http().Get(path, [&server, &data, cut_off](const httplib::Request&,
                                                      httplib::Response& res) {
        res.set_content_provider(data.size(), "application/octet-stream",
                                 [&server, &data, cut_off](std::size_t offset, std::size_t length,
                                                           httplib::DataSink& sink) {
                                     const std::size_t half = data.size() / 2;
                                     if (offset >= half) {
                                         if (cut_off || !server.gate().wait())
                                             return false;
                                     } else {
                                         length = std::min(length, half - offset);
                                     }
                                     return sink.write(data.data() + offset, length);
                                 });
    });
}

class HttpDownloadTest : public HttpTest {
protected:
    std::vector<HttpProgress> seen;
    HttpRequestOptions with_progress() {
        return HttpRequestOptions().on_progress(
            [this](const HttpProgress& p) { seen.push_back(p); });
    }
};

TEST_F(HttpDownloadTest, ProgressRisesToOneAndTheFileAppearsWhole) {
    const std::string data = pattern(3 * 1024 * 1024 + 17);
    serve_in_halves(server, "/big.bin", data);
    const auto target = dir / "big.bin";
    Outcome o;
    client().get_to_file(server.url("/big.bin"), target, o.callback(), with_progress());

    ASSERT_TRUE(run_until(loop, [&] { return !seen.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(target)) << "visible before it is complete";
    server.gate().open();
    const HttpResponse& r = wait(o);

    EXPECT_EQ(r.outcome, HttpOutcome::Success) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(read_file(target), data);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"big.bin"});  // no temporary left

    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i].received, seen[i - 1].received);
        EXPECT_GT(seen[i].fraction, seen[i - 1].fraction);
    }
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i].fraction, 1.0);
    EXPECT_EQ(seen.front().total, data.size());
    EXPECT_DOUBLE_EQ(seen.back().fraction, 1.0);
    EXPECT_EQ(seen.back().received, data.size());
}

TEST_F(HttpDownloadTest, FailedDownloadLeavesTheTargetAsItWas) {
    const std::string data = pattern(1024 * 1024);
    serve_in_halves(server, "/cut.bin", data, /*cut_off=*/true);
    server.http().Get("/gone.bin", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such bundle", "text/plain");
    });
    struct Case {
        const char* path;
        HttpOutcome outcome;
        const char* body;
    };
    const Case cases[] = {
        {"/cut.bin", HttpOutcome::NetworkError, ""},
        {"/gone.bin", HttpOutcome::HttpError, "no such bundle"},
    };
    for (const auto& c : cases) {
        for (const bool had_old : {false, true}) {
            const auto target = dir / "bundle.bin";
            std::filesystem::remove(target);
            if (had_old)
                write_file(target, "old bundle");
            Outcome o;
            client().get_to_file(server.url(c.path), target, o.callback(), with_progress());
            const HttpResponse& r = wait(o);
            EXPECT_EQ(r.outcome, c.outcome) << c.path;
            EXPECT_EQ(r.body, c.body) << c.path;
            if (had_old) {
                EXPECT_EQ(read_file(target), "old bundle") << c.path;
                EXPECT_EQ(dir.files(), std::vector<std::string>{"bundle.bin"}) << c.path;
            } else {
                EXPECT_TRUE(dir.files().empty()) << c.path;
            }
            for (const auto& p : seen) EXPECT_LT(p.fraction, 1.0) << c.path;
            seen.clear();
        }
    }
}

TEST_F(HttpDownloadTest, UnwritableTargetIsANetworkError) {
    server.http().Get("/a", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("x", "text/plain");
    });
    Outcome o;
    client().get_to_file(server.url("/a"), dir / "no-such-folder" / "a", o.callback());
    const HttpResponse& r = wait(o);
    EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
}

TEST_F(HttpDownloadTest, CancelledDownloadRunsNothingMoreAndLeavesNothing) {
    const std::string data = pattern(2 * 1024 * 1024);
    serve_in_halves(server, "/slow.bin", data);
    server.http().Get("/after", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("still working", "text/plain");
    });
    // Cancelled by the caller between frames, and from inside its own progress callback.
    for (const bool from_progress : {false, true}) {
        SCOPED_TRACE(from_progress ? "from progress" : "between frames");
        const auto target = dir / "slow.bin";
        Outcome o;
        HttpRequest req;
        auto options = HttpRequestOptions().on_progress([&](const HttpProgress& p) {
            seen.push_back(p);
            if (from_progress)
                req.cancel();
        });
        req = client().get_to_file(server.url("/slow.bin"), target, o.callback(), options);
        EXPECT_FALSE(req.is_done());
        ASSERT_TRUE(run_until(loop, [&] { return !seen.empty(); }));
        if (!from_progress)
            req.cancel();
        EXPECT_TRUE(req.is_done());
        EXPECT_TRUE(req.cancelled());
        const std::size_t progress_calls = seen.size();

        // The worker drops the transfer and its temporary file.
        EXPECT_TRUE(run_until(loop, [&] { return dir.files().empty(); })) << dir.files().size();
        Outcome next;
        client().get(server.url("/after"), next.callback());
        EXPECT_EQ(wait(next).body, "still working");
        EXPECT_EQ(o.calls, 0);
        EXPECT_EQ(seen.size(), progress_calls);
        EXPECT_EQ(client().outstanding(), 0u);
        seen.clear();
    }
}

TEST_F(HttpDownloadTest, CancelAfterTheTransferEndedStillLeavesNothing) {
    server.http().Get("/fast.bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("quick", "application/octet-stream");
    });
    MainThreadQueue queue;  // drained by hand, so the outcome can wait in it
    HttpClient client(queue, config);
    Outcome o;
    HttpRequest req = client.get_to_file(server.url("/fast.bin"), dir / "fast.bin", o.callback());
    wait_for_post(queue);
    ASSERT_EQ(queue.pending(), 1u);
    req.cancel();
    queue.drain();
    EXPECT_EQ(o.calls, 0);
    EXPECT_TRUE(dir.files().empty());
}

TEST_F(HttpDownloadTest, DestroyedClientDeliversNothingAndLeavesNothing) {
    const std::string data = pattern(1024 * 1024);
    serve_in_halves(server, "/slow.bin", data);
    server.http().Get("/fast.bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("quick", "application/octet-stream");
    });
    MainThreadQueue queue;  // drained by hand, so a completion can wait in it
    Outcome stalled, finished;
    {
        HttpClient client(queue, config);
        client.get_to_file(server.url("/slow.bin"), dir / "slow.bin", stalled.callback());
        client.get_to_file(server.url("/fast.bin"), dir / "fast.bin", finished.callback());
        wait_for_post(queue);
        ASSERT_EQ(queue.pending(), 1u);  // the fast download's outcome waits to be delivered
    }
    EXPECT_TRUE(dir.files().empty());
    queue.drain();
    EXPECT_EQ(stalled.calls, 0);
    EXPECT_EQ(finished.calls, 0);
    EXPECT_TRUE(dir.files().empty());
}

}  // namespace
}  // namespace pelumo::testing
