// Every chapter kind's step reader against hostile chapter JSON: numbers outside an int, negative
// indexes, values of the wrong kind and records that are no objects are refused with a message
// naming the step and the member, never wrapped or converted into a wrong number.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logic/study/chapters/ckcz/ckcz_data.h"
#include "logic/study/chapters/cyjx/cyjx_data.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_data.h"
#include "logic/study/chapters/gyyw/gyyw_data.h"
#include "logic/study/chapters/jylj/jylj_data.h"
#include "logic/study/chapters/kthd/kthd_data.h"
#include "logic/study/chapters/narrated/narrated_text.h"
#include "logic/study/chapters/qlqs/qlqs_data.h"
#include "logic/study/chapters/rshz/rshz_data.h"
#include "logic/study/chapters/sgjs/sgjs_data.h"
#include "logic/study/chapters/zsyx/zsyx_data.h"

namespace {

using namespace Hotfix::Data;

// Hides the step type, so readers that return different vectors fit in one table and the tests can
// loop over them.
struct Reader {
    const char* kind;
    // Reads the steps and gives back the Index of each.
    std::function<std::vector<int>(const std::string&)> indexes;
};

// The step type is deduced from the return type of the function passed in, so a row needs just the
// kind's name and its parser. The type must have an Index that converts to int.
template <class T>
Reader Of(const char* kind, std::vector<T> (*parse)(const std::string&)) {
    // The function pointer is captured by value, and an exception from it passes straight through
    // the wrapper. The refusal test depends on that.
    return {kind, [parse](const std::string& text) {
                std::vector<int> out;
                for (const T& step : parse(text)) out.push_back(step.Index);
                return out;
            }};
}

const std::vector<Reader>& Readers() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every test that loops over it.
    static const std::vector<Reader> readers = {
        Of("ckcz", &ParseCkczSteps),
        Of("rshz", &ParseRshzSteps),
        Of("zsyx", &ParseZsyxSteps),
        Of("qlqs", &ParseQlqsSteps),
        Of("cyjx", &ParseNarratedSteps<CyjxData>),
        Of("cyjxplus", &ParseCyjxPlusSteps),
        Of("gyyw", &ParseNarratedSteps<GyywData>),
        Of("jylj", &ParseNarratedSteps<JyljData>),
        Of("kthd", &ParseNarratedSteps<KthdData>),
        Of("sgjs", &ParseNarratedSteps<SgjsData>),
    };
    return readers;
}

// An empty `says` asks just that the text be refused with some std::exception, whatever the
// wording.
struct BadSteps {
    const char* text;
    // Parts the error message must hold.
    std::vector<const char*> says;
};

TEST(ChapterSteps, EveryKindRefusesIndexesThatAreNoIntOrNegative) {
    // Steps are counted from 1 in the messages, so a bad second element must give "step 2".
    // 2147483648 and -2147483649 lie one outside the int range on either side, while
    // 18446744073709551615 would turn into -1 if its low 32 bits were kept.
    const BadSteps cases[] = {
        {R"([{"Index": 1e72}])", {"step 1", "\"Index\"", "out of range"}},
        {R"([{"Index": 0}, {"Index": 18446744073709551615}])", {"step 2", "out of range"}},
        {R"([{"Index": 2147483648}])", {"out of range"}},
        {R"([{"Index": -2147483649}])", {"out of range"}},
        {R"([{"Index": -1.0e300}])", {"out of range"}},
        {R"([{"Index": -1}])", {"step 1", "\"Index\" must not be negative: -1"}},
        {R"([{"Index": 1}, {"Index": 2}, {"Index": -7}])", {"step 3", "negative"}},
        {R"([{"Index": "3"}])", {"step 1", "\"Index\" holds the wrong kind of value: \"3\""}},
        {R"([{"Index": [1, 2]}])", {"\"Index\"", "wrong kind"}},
        {R"([{"Index": {"n": 1}}])", {"\"Index\"", "wrong kind"}},
        {R"([{"Index": 1}, 5])", {"step 2", "not a JSON object"}},
        {R"([[{"Index": 1}]])", {"step 1", "not a JSON object"}},
        {R"({"Index": 1})", {"not a JSON array"}},
        {R"("steps")", {"not a JSON array"}},
        {R"([{"Index": 1e999}])", {}},  // too large for a double: not JSON this reader takes
        {R"([{"Index": 1)", {}},
    };
    for (const Reader& reader : Readers()) {
        for (const BadSteps& c : cases) {
            SCOPED_TRACE(std::string(reader.kind) + ": " + c.text);
            try {
                // Getting past this call means the text was taken. ADD_FAILURE records that
                // without leaving the loop, so the remaining kinds and texts still run.
                const auto got = reader.indexes(c.text);
                ADD_FAILURE() << "taken, " << got.size() << " steps, first Index "
                              << (got.empty() ? 0 : got.front());
            } catch (const std::exception& e) {
                const std::string message = e.what();
                for (const char* part : c.says)
                    EXPECT_NE(message.find(part), std::string::npos) << message;
            }
        }
    }
}

TEST(ChapterSteps, EveryKindKeepsIndexesAtTheEdgesOfTheRangeAndLeavesAbsentOnesAtZero) {
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.kind);
        // An absent Index and a null one both read as 0, and 3.0 is taken as 3 because it is a
        // whole number. The results keep the order of the steps.
        EXPECT_EQ(reader.indexes(R"([{"Index": 0}, {"Index": 2147483647}, {}, {"Index": null},
                                     {"Index": 3.0}])"),
                  (std::vector<int>{0, 2147483647, 0, 0, 3}));
        EXPECT_TRUE(reader.indexes("[]").empty());
    }
}

// The other numbers of a step: kinds and layouts may be any int (a guided-reading page type of 0
// or below stands for the class's own title), but never one that does not fit.
TEST(ChapterSteps, KindAndLayoutNumbersMustFitAnInt) {
    struct Case {
        // Returns nothing because the test asks just whether parsing throws; the lambdas in the
        // table drop the steps they get.
        std::function<void(const std::string&)> parse;
        const char* member;
    };
    const Case cases[] = {
        {[](const std::string& t) { ParseCkczSteps(t); }, "Type"},
        {[](const std::string& t) { ParseZsyxSteps(t); }, "Type"},
        {[](const std::string& t) { ParseQlqsSteps(t); }, "ChType"},
        {[](const std::string& t) { ParseQlqsSteps(t); }, "AlignType"},
        {[](const std::string& t) { ParseNarratedSteps<CyjxData>(t); }, "AlignType"},
        {[](const std::string& t) { ParseNarratedSteps<GyywData>(t); }, "AlignType"},
        {[](const std::string& t) { ParseCyjxPlusSteps(t); }, "AlignType"},
    };
    for (const Case& c : cases) {
        // Holds the quotes as well, so it serves both as the JSON member and as the text sought in
        // the message. With them, "Type" can't be found by accident inside "ChType".
        const std::string key = std::string("\"") + c.member + "\"";
        SCOPED_TRACE(key);
        // The first two would look harmless if cut to 32 bits: 4294967297 is 2^32 + 1 and would
        // become 1, and -9223372036854775808 would become 0. 3.5e12 is a whole number but too
        // large, and the last is a string.
        for (const char* bad : {"4294967297", "-9223372036854775808", "3.5e12", "\"2\""}) {
            const std::string text = "[{" + key + ": " + bad + "}]";
            try {
                c.parse(text);
                ADD_FAILURE() << text << " was taken";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            }
        }
        // -1 is accepted here, unlike for Index, and so is the largest int.
        EXPECT_NO_THROW(c.parse("[{" + key + ": -1}, {" + key + ": 2147483647}]"));
    }
    // Being accepted is not enough: the values must also arrive unchanged. The size is asserted
    // first because the lines after it use pages[0].
    const auto pages = ParseQlqsSteps(R"([{"ChType": -1, "AlignType": 2, "Voice": "v"}])");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].ChType, -1);
    EXPECT_EQ(pages[0].AlignType, 2);
    EXPECT_EQ(pages[0].Voice, "v");
}

TEST(ChapterSteps, TextMembersRefuseNumbers) {
    try {
        // Index is valid here, so the refusal has to come from VideoPath, and the message must
        // quote the value it found.
        ParseRshzSteps(R"([{"Index": 0, "VideoPath": 12}])");
        ADD_FAILURE() << "a number taken as a path";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"VideoPath\" holds the wrong kind of value: 12"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
