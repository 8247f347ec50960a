// The course records as JSON, chapter completion, fitting a chapter list to the class's
// containers, the chapter kinds, and the handle order of a chapter container.
#include <gtest/gtest.h>
#include <algorithm>

#include "logic/assets/logic_fixture.h"
#include "logic/data/chapter_kinds.h"
#include "logic/data/class_containers.h"
#include "logic/data/class_records.h"

namespace pelumo::logic_test {
namespace {

using namespace Hotfix::Data;

// Checks how course records are written to and read from JSON, then how saved progress is matched
// to the chapter assets. The record tests work on plain values and need no engine. The Containers
// tests start one, load data assets by address and turn them into containers, whose chapter types
// go to FitChaptersToContainers or whose resource handles are waited on and released.
TEST(ClassRecords, AClassRecordIsWrittenWithItsFieldsInOrder) {
    ReadClassInfo info;
    info.ClassID = 1002;
    info.ResStatus = 1;
    info.StudyStatus = 2;
    info.StudyCount = 3;
    info.ChapterList = std::vector<ChapterRecord_Net>{{1, 3, 2, 0}, {4, 0, 1, 7}};
    // Comparing the full text fixes the field order as well as the names; ordered_json keeps
    // insertion order, where the default json type would sort the keys.
    EXPECT_EQ(ordered_json(info).dump(),
              R"({"ClassID":1002,"ResStatus":1,"StudyStatus":2,"StudyCount":3,"ChapterList":[)"
              R"({"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},)"
              R"({"ChType":4,"StarNum":0,"Status":1,"StepIndex":7}]})");
    const auto back = ordered_json::parse(ordered_json(info).dump()).get<ReadClassInfo>();
    EXPECT_EQ(back.ChapterList, info.ChapterList);
    EXPECT_EQ(back.StudyCount, 3);
}

TEST(ClassRecords, ChapterCompletionTellsANullListFromAnEmptyOne) {
    ReadClassInfo info;
    // With no list set nothing is known about the chapters, so the class does not count as
    // complete.
    EXPECT_FALSE(info.CheckAllChapterComplete());
    info.ChapterList.emplace();
    // An empty list is present and holds no unfinished chapter, so it counts as complete.
    EXPECT_TRUE(info.CheckAllChapterComplete());
    // Only Status decides: 2 is complete and 1 is not, while a star count of 0 does not matter.
    info.ChapterList = std::vector<ChapterRecord_Net>{{1, 0, 2, 0}, {2, 0, 1, 0}};
    EXPECT_FALSE(info.CheckAllChapterComplete());
    (*info.ChapterList)[1].Status = 2;
    EXPECT_TRUE(info.CheckAllChapterComplete());
}

TEST(ClassRecords, ServerRecordsReadTheChapterListNestedAsText) {
    const auto net = ordered_json::parse(
                         R"({"UserID":"13800000000","ClassID":1001,"StudyStatus":2,"StudyCount":1,
                             "ChaptersJsonStr":"[{\"ChType\":1,\"StarNum\":2,\"Status\":2,\"StepIndex\":0}]"})")
                         .get<ClassRecord_Net>();
    EXPECT_EQ(net.ClassID, 1001);
    // The first parse yields the list only as a string, so it takes a second parse to get the
    // records.
    const auto chapters =
        ordered_json::parse(net.ChaptersJsonStr).get<std::vector<ChapterRecord_Net>>();
    EXPECT_EQ(chapters, (std::vector<ChapterRecord_Net>{{1, 2, 2, 0}}));
}

// Found by fuzzing: numbers that no int holds were converted with no defined result (a float)
// or wrapped around (an integer); each is refused like a value of the wrong kind, and the
// record's reader logs it.
TEST(ClassRecords, NumbersOutsideTheirFieldsRangeAreRefused) {
    // 4294967297 is 2^32 + 1 and would wrap to 1 in a 32-bit int; 18446744073709551615 is 2^64 - 1
    // and would become -1. The last two lie one step beyond either end of the range.
    for (const std::string number :
         {"3.3e125", "-1e300", "4294967297", "18446744073709551615", "2147483648", "-2147483649"}) {
        const std::string text = R"({"ClassID":)" + number + "}";
        EXPECT_THROW((void)ordered_json::parse(text).get<ClassRecord_Net>(), std::exception)
            << text;
        EXPECT_THROW((void)ordered_json::parse(text).get<ReadClassInfo>(), std::exception) << text;
        EXPECT_THROW((void)ordered_json::parse(text).get<ReadClassData>(), std::exception) << text;
    }
    const auto edge = ordered_json::parse(R"({"ClassID":2147483647,"StudyStatus":-2147483648})")
                          .get<ClassRecord_Net>();
    EXPECT_EQ(edge.ClassID, 2147483647);
    // Written as a subtraction because the literal 2147483648 does not itself fit a 32-bit int.
    EXPECT_EQ(edge.StudyStatus, -2147483647 - 1);
}

TEST(ChapterKinds, EveryCodeHasItsPanelAndIcon) {
    ASSERT_NE(FindChapterKind(1), nullptr);
    EXPECT_EQ(FindChapterKind(1)->panelUrl, "QLQC");
    EXPECT_EQ(FindChapterKind(9)->iconSprite, "GSJS");
    EXPECT_EQ(FindChapterKind(6)->iconSprite, "CYJX");
    // A code without a kind gives null and not a default entry, so callers must check before
    // reading the panel or icon.
    EXPECT_EQ(FindChapterKind(0), nullptr);
    EXPECT_EQ(FindChapterKind(11), nullptr);
}

struct Containers : LogicFixture {
    void SetUp() override {
        LogicFixture::SetUp();
        // GTEST_SKIP returns from SetUp, so without the pack the engine is not started and the
        // test body does not run.
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        StartEngine();
    }
    template <class T>
    std::shared_ptr<T> Load(const std::string& address) {
        auto h = assets->load_asset<T>(address);
        // An ASSERT cannot be used in a function that returns a value, so a failed wait is only
        // recorded and callers check the pointer themselves.
        EXPECT_TRUE(RunUntil([&] { return h.is_done(); }));
        return h.result();
    }
};

TEST_F(Containers, ThreeChapterRecordsForFourContainersAreReplacedByFourFreshOnes) {
    auto info = Load<DataAsset>("1001");
    ASSERT_NE(info, nullptr);
    const auto classInfo = ClassInfoContainer::FromDataAsset(*info);
    ASSERT_EQ(classInfo.ClassCharpterList.size(), 4u);
    std::vector<int> types;
    for (const auto& ref : classInfo.ClassCharpterList) {
        auto chapter = Load<DataAsset>(ref.address);
        ASSERT_NE(chapter, nullptr);
        // Types are collected in the container's order, because record i is later compared with
        // types[i].
        types.push_back(ClassResContainer::FromDataAsset(*chapter).Ch_Type);
    }
    ReadClassInfo record;
    record.ChapterList = std::vector<ChapterRecord_Net>{{9, 3, 2, 4}, {9, 3, 2, 0}, {9, 1, 1, 0}};
    EXPECT_TRUE(record.FitChaptersToContainers(types));
    EXPECT_TRUE(log->contains("章节资源的数量和数据的量不一致，目前是用资源优先方式"));
    ASSERT_EQ(record.ChapterList->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // Nothing of the old progress survives the replacement: the type comes from the container
        // and the stars, status and step are all 0.
        EXPECT_EQ((*record.ChapterList)[i], (ChapterRecord_Net{types[i], 0, 0, 0})) << i;
    }
    // A list of the right length keeps its progress and takes the kinds.
    (*record.ChapterList)[0].StarNum = 2;
    // Four records now meet four types, so nothing is rebuilt and the result is false.
    EXPECT_FALSE(record.FitChaptersToContainers(types));
    EXPECT_EQ((*record.ChapterList)[0].StarNum, 2);
}

TEST_F(Containers, ChapterHandlesListSpritesBeforeAudioAndCommonSpritesBeforeOthers) {
    auto chapter = Load<DataAsset>("1001_1");
    ASSERT_NE(chapter, nullptr);
    const auto handles = ClassResContainer::FromDataAsset(*chapter).GetAllResOperationHandles();
    // The picture, eight voices, then the three pages' subtitles.
    ASSERT_EQ(handles.size(), 12u);
    // Object names are read only after every handle is done.
    EXPECT_TRUE(RunUntil([&] {
        return std::all_of(handles.begin(), handles.end(), [](auto& h) { return h.is_done(); });
    }));
    EXPECT_EQ(handles[0].object_name(), "1001_1_pic");
    EXPECT_EQ(handles[1].object_name(), "1001_1_voice");
    // Index 0 is the picture and 1 to 8 are the voices, so the first subtitle is at 9.
    EXPECT_EQ(handles[9].object_name(), "1001_1_p1_srt");

    auto info = Load<DataAsset>("1001");
    const auto common = ClassInfoContainer::FromDataAsset(*info).GetAllCommonResHandles();
    ASSERT_EQ(common.size(), 2u);
    EXPECT_TRUE(RunUntil([&] { return common[0].is_done() && common[1].is_done(); }));
    EXPECT_EQ(common[0].object_name(), "Cover_1001");
    EXPECT_EQ(common[1].object_name(), "1001_title_voice");
    // Released last, since the names above are read through these handles. Both vectors are const,
    // so the loops work on copies of the handles.
    for (auto h : handles) h.release();
    for (auto h : common) h.release();
}

}  // namespace
}  // namespace pelumo::logic_test
