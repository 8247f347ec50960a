// Reply records and the masking of tokens in logged texts.
#include <gtest/gtest.h>

#include "logic/net/net_records.h"
#include "logic/net/token_mask.h"

namespace {

using namespace Hotfix::Net;

TEST(GateResponse, DescriptionReadsQorpAsFennimor) {
    // The reply carries a field x that the checks leave aside, so a field beyond result and
    // description must not make the conversion fail.
    GateResponse r = nlohmann::json::parse(R"({"result":1,"description":"Qorp says Qorp","x":1})")
                         .get<GateResponse>();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.description, "Qorp says Qorp");
    // Both occurrences are replaced, and only in what Description() returns; the field itself
    // keeps the text as it arrived.
    EXPECT_EQ(r.Description(), "Fennimor says Fennimor");
}

TEST(Response, DataIsTheNestedText) {
    auto r =
        nlohmann::json::parse(R"({"status":200,"message":"ok","data":"[1,2]"})").get<Response>();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.data, "[1,2]");
    EXPECT_THROW(nlohmann::json::parse(R"({"status":"200"})").get<Response>(), std::exception);
}

TEST(MaskTokens, MasksTokenFieldsAlsoInNestedTextsAndKnownValues) {
    // In this raw string the backslashes are part of the text, so data is JSON inside a JSON
    // string, with one token at its top level and another inside gatersp.
    const std::string body =
        R"({"status":200,"data":"{\"token\":\"L1\",\"gatersp\":{\"uid\":1,\"token\":\"G2\"}}"})";
    const std::string masked = MaskTokens(body, {});
    EXPECT_EQ(masked.find("L1"), std::string::npos);
    EXPECT_EQ(masked.find("G2"), std::string::npos);
    // The pattern stands for \"uid\":1, so the nested text has to keep its escaping and its other
    // fields after masking.
    EXPECT_NE(masked.find("\\\"uid\\\":1"), std::string::npos);
    EXPECT_EQ(MaskTokens("url:x  secretvalue||", {"secretvalue", ""}), "url:x  ***||");
    EXPECT_EQ(MaskTokens("not json {", {}), "not json {");
}

}  // namespace
