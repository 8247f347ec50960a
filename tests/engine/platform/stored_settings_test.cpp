/*
 * Drives a key-value store kept in one JSON file, then checks its values, its log messages and the
 * folder it leaves. Setters, remove() and clear() change memory, save() writes the file, and
 * constructing another StoredSettings on the same path loads it, so tests reopen the file to see
 * what reached the disk. The log capture has to be attached before the step whose messages are
 * checked. The parameterized cases give damaged files to the constructor, which moves them aside
 * and starts empty.
 */
#include "engine/platform/stored_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/log.h"
#include "file_helpers.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

TEST(StoredSettings, ValuesSurviveSaveAndReopen) {
    TempDir dir;
    const auto file = dir / "settings.json";
    {
        StoredSettings s(file);
        EXPECT_EQ(s.get_string("PeLumo_PrivateStatus", "none"), "none");
        EXPECT_EQ(s.get_float("Pelumo_Record_Volume", 0.5f), 0.5f);
        ASSERT_TRUE(s.set_string("PeLumo_PrivateStatus", "true"));
        ASSERT_TRUE(s.set_string("1001_info", "{\"ClassID\":1001,\"名\":\"论语\"}"));
        ASSERT_TRUE(s.set_string("empty", ""));
        ASSERT_TRUE(s.set_float("Pelumo_Music_Volume", 0.3f));
        ASSERT_TRUE(s.set_int("count", -42));
        EXPECT_TRUE(s.unsaved_changes());
        ASSERT_TRUE(s.save());
        EXPECT_FALSE(s.unsaved_changes());
    }
    StoredSettings s(file);
    EXPECT_EQ(s.get_string("PeLumo_PrivateStatus"), "true");
    EXPECT_EQ(s.get_string("1001_info"), "{\"ClassID\":1001,\"名\":\"论语\"}");
    // A stored empty string is a value, not a missing key, so the getter must return it rather
    // than the fallback.
    EXPECT_TRUE(s.has("empty"));
    EXPECT_EQ(s.get_string("empty", "default"), "");
    EXPECT_EQ(s.get_float("Pelumo_Music_Volume"), 0.3f);
    EXPECT_EQ(s.get_int("count"), -42);
    EXPECT_EQ(s.keys().size(), 5u);
}

TEST(StoredSettings, FloatsComeBackBitForBit) {
    // Values where careless decimal text would lose bits or the sign: 1/3 has no finite decimal
    // form, the literal 16777217 rounds to 16777216 as a float, and nextafter(1, 2) differs from 1
    // in the last bit alone.
    const float cases[] = {0.0f,
                           -0.0f,
                           0.1f,
                           1.0f / 3.0f,
                           0.5f,
                           1.0f,
                           16777217.0f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::nextafter(1.0f, 2.0f)};
    TempDir dir;
    {
        StoredSettings s(dir / "settings.json");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            ASSERT_TRUE(s.set_float(std::to_string(i) + "_f", cases[i]));
        }
        ASSERT_TRUE(s.save());
    }
    StoredSettings s(dir / "settings.json");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        float back = s.get_float(std::to_string(i) + "_f", 99.0f);
        // Bytes are compared because == treats -0.0f and 0.0f as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &cases[i], sizeof back), 0)
            << "case " << i << ": stored " << cases[i] << ", read " << back;
    }
}

// A key has the kind of the last setter used on it. A getter of another kind returns its fallback
// instead of converting, and a setter of another kind replaces the entry, so string, float and int
// in turn still leave one key.
TEST(StoredSettings, EachKeyHasOneKind) {
    TempDir dir;
    StoredSettings s(dir / "settings.json");
    ASSERT_TRUE(s.set_string("k", "0.75"));
    EXPECT_EQ(s.get_float("k", 1.5f), 1.5f);  // a string is not read as a number
    EXPECT_EQ(s.get_int("k", 7), 7);
    ASSERT_TRUE(s.set_float("k", 0.25f));  // replaces the string
    EXPECT_EQ(s.get_string("k", "def"), "def");
    EXPECT_EQ(s.get_float("k"), 0.25f);
    EXPECT_EQ(s.get_int("k", 3), 3);
    ASSERT_TRUE(s.set_int("k", 5));
    EXPECT_EQ(s.get_float("k", 1.0f), 1.0f);
    EXPECT_EQ(s.get_int("k"), 5);
    EXPECT_EQ(s.keys().size(), 1u);
}

TEST(StoredSettings, RemoveAndClearAreSaved) {
    TempDir dir;
    const auto file = dir / "settings.json";
    {
        StoredSettings s(file);
        s.set_string("a", "1");
        s.set_string("b", "2");
        ASSERT_TRUE(s.save());
        EXPECT_TRUE(s.remove("a"));
        EXPECT_FALSE(s.remove("a"));
        EXPECT_FALSE(s.has("a"));
        EXPECT_EQ(s.get_string("a"), "");
        ASSERT_TRUE(s.save());
    }
    {
        StoredSettings s(file);
        EXPECT_FALSE(s.has("a"));
        EXPECT_EQ(s.get_string("b"), "2");
        s.clear();
        ASSERT_TRUE(s.save());
    }
    EXPECT_TRUE(StoredSettings(file).keys().empty());
}

// The first store is destroyed while "lost" is set but unsaved, and its destructor must not write
// the change.
TEST(StoredSettings, UnsavedChangesAreNotOnDisk) {
    TempDir dir;
    const auto file = dir / "settings.json";
    {
        StoredSettings s(file);
        s.set_string("kept", "yes");
        ASSERT_TRUE(s.save());
        s.set_string("lost", "yes");
    }
    StoredSettings s(file);
    EXPECT_TRUE(s.has("kept"));
    EXPECT_FALSE(s.has("lost"));
}

TEST(StoredSettings, RefusesWhatTheFileCannotHold) {
    TempDir dir;
    auto log = LogCapture::attach();
    StoredSettings s(dir / "settings.json");
    // JSON numbers cannot express NaN or infinity, and its text must be valid Unicode: ff never
    // occurs in UTF-8, and c3 lacks its second byte. Keys are held to the same rule as values.
    EXPECT_FALSE(s.set_float("nan", std::nanf("")));
    EXPECT_FALSE(s.set_float("inf", std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(s.set_string("bad", std::string("\xff\xfe", 2)));
    EXPECT_FALSE(s.set_string(std::string("\xc3", 1), "x"));
    EXPECT_TRUE(s.keys().empty());
    EXPECT_FALSE(s.unsaved_changes());
    EXPECT_EQ(log->count("refused"), 4u);
}

TEST(StoredSettings, FailedSaveKeepsTheOldFileAndSaysSo) {
    TempDir dir;
    const auto file = dir / "settings.json";
    StoredSettings s(file);
    s.set_string("a", "old");
    ASSERT_TRUE(s.save());
    const std::string before = slurp(file);
    s.set_string("a", std::string(64 * 1024, 'n'));
    auto log = LogCapture::attach();
    {
        // The system refuses to let this process write files above 4 KiB (root included).
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With
        // the signal ignored, the write returns an error that save() can report.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        // The hard limit stays as it was, so the soft limit can be raised again without
        // privileges.
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(s.save());
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
    // The new value stays in memory and still counts as unsaved, so the later save can succeed
    // without setting it again.
    EXPECT_TRUE(s.unsaved_changes());
    EXPECT_TRUE(log->contains("stored settings: save failed"));
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);           // no temporary file is left behind
    EXPECT_TRUE(s.save());  // and once writing works again, the save does too
    EXPECT_EQ(StoredSettings(file).get_string("a").size(), 64u * 1024u);
}

// One damaged file. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores; the content ends at its first zero byte.
struct CorruptCase {
    const char* name;
    const char* content;
};

class StoredSettingsCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(StoredSettingsCorrupt, IsSetAsideAndDefaultsAreUsed) {
    TempDir dir;
    const auto file = dir / "settings.json";
    spit(file, GetParam().content);
    auto log = LogCapture::attach();
    StoredSettings s(file);
    EXPECT_TRUE(s.keys().empty());
    EXPECT_EQ(s.get_float("Pelumo_Main_Volume", 1.0f), 1.0f);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::Error);
    EXPECT_NE(log->entries()[0].message.find("is damaged"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(slurp(dir / "settings.json.corrupt-1"), GetParam().content);

    // The store works on: a save writes a good file, and a second damage goes to the next name.
    s.set_string("x", "y");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(StoredSettings(file).get_string("x"), "y");
    spit(file, GetParam().content);
    // The first damaged copy still occupies corrupt-1, so taking the next number keeps it from
    // being overwritten.
    StoredSettings again(file);
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json.corrupt-2"));
}

// The cases run from unparsable text to well-formed JSON that breaks the store's layout. 1e300
// fits a double but not a float, whose maximum is about 3.4e38; 99999999999 exceeds the int
// maximum 2147483647; the last case gives key "a" two kinds at once.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredSettingsCorrupt,
    ::testing::Values(
        CorruptCase{"Empty", ""}, CorruptCase{"Truncated", "{\"strings\": {\"a\": \"b"},
        CorruptCase{"Garbage", "\x01\x02\x03 not json"}, CorruptCase{"TopLevelArray", "[1, 2, 3]"},
        CorruptCase{"SectionNotObject", "{\"strings\": [\"a\"]}"},
        CorruptCase{"NumberInStrings", "{\"strings\": {\"a\": 1}}"},
        CorruptCase{"StringInFloats", "{\"floats\": {\"a\": \"0.5\"}}"},
        CorruptCase{"FloatTooLarge", "{\"floats\": {\"a\": 1e300}}"},
        CorruptCase{"FractionInInts", "{\"ints\": {\"a\": 1.5}}"},
        CorruptCase{"IntTooLarge", "{\"ints\": {\"a\": 99999999999}}"},
        CorruptCase{"KeyInTwoSections", "{\"strings\": {\"a\": \"x\"}, \"ints\": {\"a\": 1}}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening deletes files named after the settings file plus ".tmp-", such as an interrupted save
// can leave. other.tmp-abc123 has the same ending but another base name, so it must stay.
TEST(StoredSettings, LeftoverTemporaryFilesAreCleanedAtOpen) {
    TempDir dir;
    const auto file = dir / "settings.json";
    spit(dir / "settings.json.tmp-abc123", "{\"strings\":");
    spit(dir / "other.tmp-abc123", "keep");
    StoredSettings s(file);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp-abc123"));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.tmp-abc123"));
}

}  // namespace
}  // namespace pelumo
