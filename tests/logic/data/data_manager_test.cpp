// The data manager over real stored settings: the class table from the built sample pack, the
// merge of server and device records, saving with completion and unlock, the upload request,
// the current class of a type, the consent flag and the stored strings.
#include <gtest/gtest.h>

#include "logic/assets/logic_fixture.h"
#include "logic/core/event_manager.h"
#include "logic/core/global_define.h"
#include "logic/data/data_manager.h"

namespace pelumo::logic_test {
namespace {

using Hotfix::Data::ChapterRecord_Net;
using Hotfix::Data::ClassRecord_Net;
using Hotfix::Data::ordered_json;
using Hotfix::Data::ReadClassInfo;
using Hotfix::Manager::DataManager;

// Two types: 1 holds 2001..2003, 2 holds 2004.
constexpr const char* kTable = R"([
  {"ClassID":2001,"ClassType":1,"ClassIndex":1,"Title":"一","ChResName":"2001"},
  {"ClassID":2002,"ClassType":1,"ClassIndex":2,"Title":"二","ChResName":"2002"},
  {"ClassID":2003,"ClassType":1,"ClassIndex":3,"Title":"三","ChResName":"2003"},
  {"ClassID":2004,"ClassType":2,"ClassIndex":1,"Title":"四","ChResName":"2004"}])";

// Packs chapters into the JSON text a server record carries in its last field. The order inside
// the braces is ChType, StarNum, Status, StepIndex, so {4, 2, 1, 3} is a chapter of type 4 with 2
// stars, status 1, at step 3.
std::string Chapters(const std::vector<ChapterRecord_Net>& list) {
    return ordered_json(list).dump();
}

// The data manager is a single shared instance, so what one test loads would still be there for
// the next. SetUp therefore empties both of its dictionaries, and broadcasts collects the values
// sent with OnDataLoadEnd.
struct Data : LogicFixture {
    DataManager& data = *DataManager::instance();
    std::vector<int> broadcasts;

    void SetUp() override {
        LogicFixture::SetUp();
        InstallServices();
        data.classDataDic.clear();
        data.classInfoDic.clear();
        EventManager::AddListener<int>(
            Hotfix::GlobalDefine::OnDataLoadEnd,
            Callback<int>::From([this](int v) { broadcasts.push_back(v); }));
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the fixture does. Left
        // registered, a later load would call into a destroyed object.
        EventManager::Cleanup();
        LogicFixture::TearDown();
    }
    // The class table goes in first because the records are matched against it: an ID the table
    // lacks gets no place in the lists.
    void Records(const std::vector<ClassRecord_Net>& list) {
        data.LoadClassTable(kTable);
        data.UpdateAllClassRecords(list);
    }
    // Reads the device copy back from the settings rather than from memory, so it shows what was
    // really saved. Parsing throws when nothing is stored under the ID, so use it only for classes
    // that were saved.
    ReadClassInfo Stored(int classID) {
        return ordered_json::parse(
                   platform->settings().get_string(std::to_string(classID) + "_info"))
            .get<ReadClassInfo>();
    }
};

TEST_F(Data, TheClassTableLoadsFromTheSamplePackAndEventOneCarriesZero) {
    if (!fs::exists(SamplePack() / "catalog.json"))
        GTEST_SKIP() << "the sample pack is not built";
    StartEngine();
    data.Start();
    // Nothing has been broadcast when Start returns: the table arrives in later frames, so callers
    // must wait for the event before they read it.
    EXPECT_TRUE(broadcasts.empty());
    ASSERT_TRUE(RunUntil([&] { return !broadcasts.empty(); }));
    EXPECT_EQ(broadcasts, std::vector<int>{0});
    EXPECT_EQ(data.classDataDic.size(), 6u);
    ASSERT_NE(data.GetClassData(1001), nullptr);
    EXPECT_EQ(data.GetClassData(1001)->Title, "静夜思");
    EXPECT_EQ(data.GetClassData(1004)->ClassType, 2);
}

TEST_F(Data, ABadClassTableIsLoggedWithItsErrorAndBroadcastsNothing) {
    // Two kinds of failure take the same path: this text breaks off in the middle of an object,
    // while the second one below is valid JSON whose ClassID has the wrong type. Both leave a line
    // with the same prefix, hence the count of 2.
    data.LoadClassTable(R"([{"ClassID":1001,)");
    EXPECT_TRUE(broadcasts.empty());
    EXPECT_TRUE(data.classDataDic.empty());
    const auto lines = log->messages();
    auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("加载静态数据异常", 0) == 0;
    });
    ASSERT_NE(it, lines.end());
    EXPECT_GT(it->size(), std::string("加载静态数据异常").size());  // the parser's error follows
    data.LoadClassTable(R"([{"ClassID":"not a number"}])");
    EXPECT_TRUE(broadcasts.empty());
    EXPECT_EQ(log->count("加载静态数据异常"), 2u);
}

TEST_F(Data, ServerAndDeviceRecordsMergeByTheLargerProgressAndTheDevicesPlace) {
    ReadClassInfo device;
    device.ClassID = 2001;
    device.StudyStatus = 3;
    device.ChapterList = std::vector<ChapterRecord_Net>{{5, 1, 2, 6}, {6, 3, 1, 2}, {7, 2, 2, 1}};
    // The device copy must be stored before Records runs, because the merge reads it while the
    // server's list is applied.
    platform->settings().set_string("2001_info", ordered_json(device).dump());
    // The numbers after the ID are StudyStatus and StudyCount. For 2001 the server says 2 and the
    // device 3, so 3 stands. First chapter: stars max(2, 1) = 2, status max(1, 2) = 2, type 5 and
    // step 6 from the device. Second: stars max(1, 3) = 3, status max(2, 1) = 2.
    Records({{"", 2001, 2, 4, Chapters({{1, 2, 1, 0}, {2, 1, 2, 0}})},
             {"", 2002, 1, 0, Chapters({{1, 0, 0, 0}})},
             {"", 2004, 0, 0, ""},
             {"", 9999, 1, 0, "[]"}});
    // A record without chapter text gets no list at all, which is a normal state and not a parse
    // error, so nothing is logged.
    EXPECT_FALSE(data.GetClassInfo(2004)->ChapterList.has_value());
    EXPECT_FALSE(log->contains("not a chapter list"));

    auto merged = data.GetClassInfo(2001);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->StudyStatus, 3);
    EXPECT_EQ(merged->StudyCount, 4);
    EXPECT_EQ(merged->ResStatus, 0);
    // Common positions: larger StarNum and Status, the device's ChType and StepIndex; the
    // device's third chapter is not added.
    EXPECT_EQ(*merged->ChapterList, (std::vector<ChapterRecord_Net>{{5, 2, 2, 6}, {6, 3, 2, 2}}));
    EXPECT_EQ(data.GetClassInfo(2002)->StudyStatus, 1);
    ASSERT_NE(data.GetClassInfoListByClassType(1), nullptr);
    EXPECT_EQ(data.GetClassInfoListByClassType(1)->size(), 2u);  // 9999 is not in the table
    // A type without records gives null, not an empty list, so callers must check before they use
    // it.
    EXPECT_EQ(data.GetClassInfoListByClassType(3), nullptr);

    // An empty reply leaves the records; a later reply rebuilds them.
    data.UpdateUserRecordsByNet("");
    EXPECT_TRUE(log->contains("竟然没有用户数据，检查"));
    EXPECT_EQ(data.GetClassInfoListByClassType(1)->size(), 2u);
    data.UpdateUserRecordsByNet(
        ordered_json::array({ordered_json(ClassRecord_Net{"", 2003, 1, 0, "[]"})}).dump());
    // The later reply names only 2003, so 2001 and 2002 are gone: the records are replaced, not
    // added to.
    EXPECT_EQ(data.GetClassInfoListByClassType(1)->size(), 1u);
    EXPECT_EQ(data.GetClassInfo(2001), nullptr);
    EXPECT_TRUE(log->contains("没有找到课程信息2001"));
}

TEST_F(Data, AnEmptyOrBrokenDeviceCopyCountsAsNoCopyAndIsLogged) {
    for (const char* stored : {"", "not json", "[1,2]", R"({"ClassID":"x"})"}) {
        SCOPED_TRACE(stored);
        platform->settings().set_string("2001_info", stored);
        EXPECT_EQ(data.GetLocalClassInfo(2001), nullptr);
    }
    // One line for each of the four bad copies: empty, not JSON, an array instead of an object,
    // and a field of the wrong type.
    EXPECT_EQ(log->count("the stored record 2001_info is not a class record"), 4u);
    // The last bad copy is still stored here, so the merge meets it too and must keep the server's
    // chapters as they came.
    Records({{"", 2001, 1, 0, Chapters({{1, 1, 1, 0}})}});
    EXPECT_EQ((*data.GetClassInfo(2001)->ChapterList)[0], (ChapterRecord_Net{1, 1, 1, 0}));
}

TEST_F(Data, CompletingAClassUnlocksTheNextIdOnlyFromLocked) {
    Records({{"", 2001, 2, 0, Chapters({{1, 3, 2, 0}, {4, 2, 1, 3}})},
             {"", 2002, 0, 0, Chapters({{1, 0, 0, 0}})},
             {"", 2003, 2, 0, Chapters({{1, 0, 2, 0}})},
             {"", 2004, 0, 0, Chapters({{1, 0, 0, 0}})}});
    // Not complete yet: saved as it is, nothing unlocked.
    ASSERT_TRUE(data.SaveLocalClassInfo(2001));
    // The comparison is on the exact text, so the order of the keys counts as part of the stored
    // format. StudyStatus stays 2 because the second chapter still has Status 1.
    EXPECT_EQ(platform->settings().get_string("2001_info"),
              R"({"ClassID":2001,"ResStatus":0,"StudyStatus":2,"StudyCount":0,"ChapterList":[)"
              R"({"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},)"
              R"({"ChType":4,"StarNum":2,"Status":1,"StepIndex":3}]})");
    EXPECT_EQ(data.GetClassInfo(2002)->StudyStatus, 0);

    (*data.GetClassInfo(2001)->ChapterList)[1].Status = 2;
    // Now both chapters have Status 2, so saving lifts 2001 from 2 to 3 and the next ID, 2002,
    // from 0 to 1. Both records are written to the device, not only the one that was asked for.
    ASSERT_TRUE(data.SaveLocalClassInfo(2001));
    EXPECT_EQ(data.GetClassInfo(2001)->StudyStatus, 3);
    EXPECT_EQ(data.GetClassInfo(2002)->StudyStatus, 1);
    EXPECT_EQ(Stored(2002).StudyStatus, 1);
    EXPECT_EQ(Stored(2001).StudyStatus, 3);

    // A class already complete unlocks nothing again; a next class above 0 is left alone, and
    // the next ID unlocks whatever its type.
    data.GetClassInfo(2002)->StudyStatus = 2;
    // Saving 2001 again must not put 2002 back from 2 to 1, which would lose the progress made
    // since.
    ASSERT_TRUE(data.SaveLocalClassInfo(2001));
    EXPECT_EQ(data.GetClassInfo(2002)->StudyStatus, 2);
    // The only chapter of 2003 has Status 2, so the class completes, and 2004 opens although it
    // belongs to type 2.
    ASSERT_TRUE(data.SaveLocalClassInfo(2003));
    EXPECT_EQ(data.GetClassInfo(2003)->StudyStatus, 3);
    EXPECT_EQ(data.GetClassInfo(2004)->StudyStatus, 1);

    EXPECT_FALSE(data.SaveLocalClassInfo(2999));
    EXPECT_TRUE(log->contains("不可能出现的情况，课程信息不存在，调试专用"));
}

TEST_F(Data, TheUploadCountsTheVisitAndLogsAFailedSend) {
    Records({{"", 2001, 1, 2, Chapters({{1, 3, 2, 0}, {4, 0, 1, 3}})},
             {"", 2002, 1, 0, Chapters({{1, 3, 2, 0}})}});
    // The visit is counted before the send and stays counted when the send fails: StudyCount goes
    // from 2 to 3.
    data.TryToUpdateNetClassRecord(2001);
    EXPECT_EQ(data.GetClassInfo(2001)->StudyCount, 3);
    // The status sent is worked out from the chapters, not copied. Both records hold 1, but 2001
    // with chapter statuses 2 and 1 is sent as 2, and 2002, whose one chapter has 2, is sent as 3.
    const auto first = DataManager::BuildNetRecord(*data.GetClassInfo(2001));
    EXPECT_EQ(first.StudyStatus, 2);
    EXPECT_EQ(first.ChaptersJsonStr, Chapters({{1, 3, 2, 0}, {4, 0, 1, 3}}));
    EXPECT_EQ(DataManager::BuildNetRecord(*data.GetClassInfo(2002)).StudyStatus, 3);
    // No HTTP client in this fixture: the send fails, which is only logged.
    EXPECT_TRUE(log->contains("上传课程数据：2001失败"));
    // The device copy is not rewritten by the upload.
    EXPECT_FALSE(platform->settings().has("2001_info"));
    data.TryToUpdateNetClassRecord(2999);
    EXPECT_TRUE(log->contains("没有课程的信息，检查"));
}

TEST_F(Data, TheCurrentClassIsTheLastOpenedOneAndALockedTypeOpensItsFirst) {
    Records({{"", 2001, 3, 0, "[]"},
             {"", 2002, 1, 0, "[]"},
             {"", 2003, 0, 0, "[]"},
             {"", 2004, 0, 0, "[]"}});
    // With statuses 3, 1, 0 the last class above 0 is at index 1. Type 2 has only a locked class,
    // so asking for its index also sets that class to 1: this getter can change a record.
    EXPECT_EQ(data.GetCurrentStudyClassIndex(1), 1);
    EXPECT_EQ(data.GetCurrentStudyClassIndex(2), 0);
    EXPECT_EQ(data.GetClassInfo(2004)->StudyStatus, 1);
    EXPECT_FALSE(platform->settings().has("2004_info"));  // in memory only
    // A type without records gives 0 as well, so the result alone does not prove that there is a
    // class at that index.
    EXPECT_EQ(data.GetCurrentStudyClassIndex(7), 0);
}

TEST_F(Data, ConsentAndStoredStrings) {
    EXPECT_FALSE(data.IsPrivateConfirm());
    data.SetPrivateConfirm(true);
    EXPECT_TRUE(data.IsPrivateConfirm());
    EXPECT_FALSE(platform->settings().unsaved_changes());  // written to disk at once
    data.SetPrivateConfirm(false);
    // Withdrawing removes the key instead of storing a false value, and a missing key reads as no
    // consent.
    EXPECT_FALSE(platform->settings().has("PeLumo_PrivateStatus"));
    EXPECT_FALSE(data.IsPrivateConfirm());
    // The withdrawal is on disk too, so the consent does not come back at the next start.
    EXPECT_FALSE(platform->settings().unsaved_changes());

    data.SetLocalPrefs("Tolvix_Phone", "13800000000");
    EXPECT_EQ(data.GetLocalPrefs("Tolvix_Phone"), "13800000000");
    // Setting an empty text removes the key, and a missing key reads back as an empty text, so
    // callers cannot tell the two apart.
    data.SetLocalPrefs("Tolvix_Phone", "");
    EXPECT_FALSE(platform->settings().has("Tolvix_Phone"));
    EXPECT_EQ(data.GetLocalPrefs("Tolvix_Phone"), "");
}

}  // namespace
}  // namespace pelumo::logic_test
