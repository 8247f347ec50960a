/*
 * Checks the formats beneath the asset system on their own: bundles are written and parsed in
 * memory, catalogues are parsed from JSON text and written back, and references and content
 * addresses are resolved. No asset system, frame loop or file on disk takes part, so a failure
 * here points at the parsing code itself. Bad input is kept in tables of cases, where parsing must
 * give no result and put a reason in the error string. The tests share no changing state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "asset_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/assets/content_fetcher.h"

namespace pelumo {
namespace {

// Returns a copy that owns its bytes, so the text passed in need not outlive the call.
std::vector<std::byte> bytes_of(std::string_view s) {
    const auto b = std::as_bytes(std::span(s.data(), s.size()));
    return {b.begin(), b.end()};
}

TEST(BundleFormat, RoundTripsEntriesAndIsDeterministic) {
    BundleWriter w;
    // The key "a" and the name "A" differ on purpose: the lookup below goes by key, and the name
    // must come back as it was given.
    w.add("a", "A", "text", bytes_of("hello"));
    w.add("b", "b", "data", bytes_of("{}"), nlohmann::json{{"class", "X"}});
    const auto bytes = w.finish();
    // finish() can be called again on the same writer and must give identical bytes, so equal
    // content also gets an equal digest in the catalogue.
    EXPECT_EQ(bytes, w.finish());
    std::string error;
    auto bundle = Bundle::parse(bytes, &error);
    ASSERT_TRUE(bundle) << error;
    ASSERT_EQ(bundle->entries().size(), 2u);
    const auto* a = bundle->find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "A");
    auto payload = bundle->payload(*a);
    // The payload has no terminating zero, so the string is built from its pointer and length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data()), payload.size()), "hello");
    EXPECT_EQ(bundle->find("b")->meta["class"], "X");
    EXPECT_EQ(bundle->find("c"), nullptr);
}

TEST(BundleFormat, RejectsDamagedFiles) {
    BundleWriter w;
    w.add("a", "a", "text", bytes_of("0123456789"));
    const auto good = w.finish();
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
    };
    auto truncated = good;
    // The payload is 10 bytes long, so losing 3 cuts into it and leaves the index whole.
    truncated.resize(good.size() - 3);
    auto no_index = good;
    // 14 bytes are the 8 of the magic, the 4 of the index's length and only 2 of the index, which
    // is therefore shorter than its stated length.
    no_index.resize(14);
    auto bad_magic = good;
    bad_magic[0] = std::byte{'X'};
    const std::vector<Case> cases = {{"truncated payload", truncated},
                                     {"truncated index", no_index},
                                     {"bad magic", bad_magic},
                                     {"empty", {}}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Bundle::parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// No bundle is opened in the tests that use this, so sizes and digests only need a valid form.
// "hall" depends on "shared", while "shared" leaves out its deps and "Other" its name and labels,
// so the parser's defaults are exercised too.
const char* kGoodCatalog = R"({"format":1,"version":"3",
  "bundles":[{"name":"hall","file":"bundles/hall.bundle","size":10,
              "sha256":"0000000000000000000000000000000000000000000000000000000000000000",
              "deps":["shared"]},
             {"name":"shared","file":"bundles/shared.bundle","size":5,
              "sha256":"1111111111111111111111111111111111111111111111111111111111111111"}],
  "assets":[{"address":"ClassTable","name":"ClassTable","type":"text","bundle":"hall",
             "labels":["ReadHall"]},
            {"address":"Icons","name":"Icons","type":"atlas","bundle":"shared",
             "labels":["ReadHall"]},
            {"address":"Other","type":"text","bundle":"shared"}]})";

TEST(Catalog, ParsesKeysLabelsAndDependencies) {
    std::string error;
    auto cat = Catalog::parse(kGoodCatalog, &error);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->version(), "3");
    EXPECT_EQ(cat->find_address("Other")->name, "Other");  // the name defaults to the address
    // A key can be a label or an address: ReadHall matches two assets by label, ClassTable one by
    // address.
    EXPECT_EQ(cat->match_key("ReadHall").size(), 2u);
    EXPECT_EQ(cat->match_key("ClassTable").size(), 1u);
    EXPECT_TRUE(cat->match_key("nothing").empty());
    auto bundles = cat->bundles_for_key("ClassTable");
    ASSERT_EQ(bundles.size(), 2u);  // its own bundle and the one it depends on
    // The asset's own bundle comes first and its dependency after it.
    EXPECT_EQ(bundles[0]->name, "hall");
    EXPECT_EQ(bundles[1]->name, "shared");
    // Written and read back, the catalogue is the same.
    auto again = Catalog::parse(cat->to_json(), &error);
    ASSERT_TRUE(again) << error;
    // The written forms are compared with each other and not with the source text, whose spacing
    // and omitted fields need not survive.
    EXPECT_EQ(again->to_json(), cat->to_json());
}

TEST(Catalog, NamesWhatIsWrong) {
    const std::string sha(64, 'a');
    // Wraps the two lists in an otherwise valid catalogue, so that each case built with it has its
    // fault only in the list it spoils.
    auto with = [&](const std::string& bundles, const std::string& assets) {
        return R"({"format":1,"version":"1","bundles":)" + bundles + R"(,"assets":)" + assets + "}";
    };
    // One valid bundle for the cases whose fault lies in the assets; 64 hexadecimal digits satisfy
    // the digest's form.
    const std::string b = R"([{"name":"b","file":"b.bundle","size":1,"sha256":")" + sha + R"("}])";
    struct Case {
        std::string text;
        std::string expect;
    };
    // Each case pairs a text with a piece of the message it must produce, so being refused for
    // another reason also fails the test. The format 1.0 is refused although it equals 1, because
    // JSON numbers written with a fraction or an exponent are read as floating point and an
    // integer is required. The sizes 1e30, -1 and 2.5 are likewise refused, not rounded or
    // wrapped.
    const std::vector<Case> cases = {
        {"{not json", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"format":7,"version":"1","bundles":[],"assets":[]})", "format"},
        {with(b, R"([{"address":"x","type":"text","bundle":"nope"}])"), "missing bundle \"nope\""},
        {with(
             b,
             R"([{"address":"x","type":"text","bundle":"b"},{"address":"x","type":"text","bundle":"b"}])"),
         "\"x\" listed twice"},
        {with(R"([{"name":"b","file":"b.bundle","size":1,"sha256":"zz"}])", "[]"), "sha256"},
        {with(R"([{"name":"b","file":"../b.bundle","size":1,"sha256":")" + sha + R"("}])", "[]"),
         "relative path"},
        {with(R"([{"name":"b","file":"b","size":1,"sha256":")" + sha + R"(","deps":["c"]}])", "[]"),
         "missing bundle \"c\""},
        {with(b, R"([{"address":"x","bundle":"b"}])"), "malformed"},
        // Found by fuzzing: numbers out of an integer's range or with a fraction.
        {R"({"format":1e72,"version":"1","bundles":[],"assets":[]})", "format"},
        {R"({"format":1.0,"version":"1","bundles":[],"assets":[]})", "format"},
        {with(R"([{"name":"b","file":"b","size":1e30,"sha256":")" + sha + R"("}])", "[]"),
         "valid size"},
        {with(R"([{"name":"b","file":"b","size":-1,"sha256":")" + sha + R"("}])", "[]"),
         "valid size"},
        {with(R"([{"name":"b","file":"b","size":2.5,"sha256":")" + sha + R"("}])", "[]"),
         "valid size"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Catalog::parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(AssetReferences, AreFoundInsideContainerJson) {
    const auto doc = nlohmann::json::parse(R"({
        "Ch_Type": 1,
        "Ch_JsonData": {"address": "1001_1_data", "type": "text"},
        "CH_PNGSprites": [{"address": "p1", "type": "sprite"}, {"address": "p2", "type": "sprite"}],
        "Note": {"address": "not a reference", "type": "text", "extra": 1}})");
    const auto refs = find_references(doc);
    // The three are 1001_1_data, p1 and p2, the last two found inside an array. Note has a third
    // field besides address and type, so it does not count as a reference.
    ASSERT_EQ(refs.size(), 3u);
    DataAsset data("c", "ClassResContainer", doc);
    EXPECT_EQ(data.reference("Ch_JsonData"), (AssetReference{"1001_1_data", "text"}));
    EXPECT_EQ(data.reference_list("CH_PNGSprites").size(), 2u);
    EXPECT_FALSE(data.reference("Note"));
    // A field that is absent gives an empty list, so callers can loop over the result without
    // testing for it first.
    EXPECT_TRUE(data.reference_list("Missing").empty());
}

TEST(ContentUrls, ResolveRelativeToTheCatalogue) {
    // The relative path replaces what follows the last slash of the catalogue's path, and the port
    // is kept.
    EXPECT_EQ(resolve_url("http://h:1/content/catalog.json", "bundles/a.bundle"),
              "http://h:1/content/bundles/a.bundle");
    // The catalogue's query is dropped and not carried over to the bundle.
    EXPECT_EQ(resolve_url("http://h/c/catalog.json?v=2", "b"), "http://h/c/b");
    // A full address is returned as it is, so a bundle can live on another host than its
    // catalogue.
    EXPECT_EQ(resolve_url("http://h/c/catalog.json", "https://cdn/x"), "https://cdn/x");
}

}  // namespace
}  // namespace pelumo
