#include <gtest/gtest.h>

#include <string>

#include "http_fixture.h"

namespace pelumo::testing {
namespace {

TEST_F(HttpTest, LocalFilesAreReadByUrlOrPath) {
    const std::string wav = std::string("RIFF\0\0\0\0WAVE", 12) + std::string(5000, '\x7f');
    write_file(dir / "rec 1#.wav", wav);
    const std::string path = (dir / "rec 1#.wav").string();
    struct Case {
        std::string url;
        HttpOutcome outcome;
        std::string body;
    };
    const Case cases[] = {
        {path, HttpOutcome::Success, wav},  // a bare absolute path, any characters
        {"file://" + (dir / "rec%201%23.wav").string(), HttpOutcome::Success, wav},
        {(dir / "missing.wav").string(), HttpOutcome::NetworkError, ""},
    };
    for (const auto& c : cases) {
        Outcome o;
        client().get(c.url, o.callback());
        const HttpResponse& r = wait(o);
        EXPECT_EQ(r.outcome, c.outcome) << c.url << ": " << r.error;
        EXPECT_EQ(r.status, c.outcome == HttpOutcome::Success ? 200 : 0) << c.url;
        EXPECT_EQ(r.body, c.body) << c.url;
        EXPECT_EQ(r.error.empty(), c.outcome == HttpOutcome::Success) << c.url;
    }
}

TEST_F(HttpTest, LocalFileCopiesToAFileAndIsNeverWritten) {
    write_file(dir / "source.bin", "bundle bytes");
    Outcome copied;
    client().get_to_file((dir / "source.bin").string(), dir / "copy.bin", copied.callback());
    EXPECT_EQ(wait(copied).outcome, HttpOutcome::Success);
    EXPECT_EQ(read_file(dir / "copy.bin"), "bundle bytes");

    Outcome posted;
    client().post_json("file://" + (dir / "source.bin").string(), "{}", posted.callback());
    EXPECT_EQ(wait(posted).outcome, HttpOutcome::NetworkError);
    EXPECT_EQ(read_file(dir / "source.bin"), "bundle bytes");
}

}  // namespace
}  // namespace pelumo::testing
