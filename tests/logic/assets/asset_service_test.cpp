// The asset service on a real asset system: loads by address with and without the cache, the
// name-keyed cache with duplicate names, label batches, container batches, atlases, releases,
// size estimates and downloads.
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/assets/logic_fixture.h"

namespace pelumo::logic_test {
namespace {

using Hotfix::Manager::CacheNames;
using Hotfix::Manager::DynamicSourceManager;

// The instance is looked up at each call, so no test keeps a reference past the logic.Close() in
// the fixture's TearDown.
DynamicSourceManager& Service() {
    return *DynamicSourceManager::instance();
}

// The two "Dup" assets have different addresses but one object name and one label, which makes a
// label batch collide in the name-keyed cache. Greeting gives no name, so WritePack uses its
// address as the name.
struct AssetService : LogicFixture {
    void SetUp() override {
        LogicFixture::SetUp();
        WritePack(temp / "pack", {
                                     {"Greeting", "", "text", "你好"},
                                     {"first_dup", "Dup", "text", "first", {"Dups"}},
                                     {"second_dup", "Dup", "text", "second", {"Dups"}},
                                 });
        // The pack goes to disk first, so that the catalogue and bundle exist by the time the
        // asset system wants them.
        StartEngine(temp / "pack");
    }
};

TEST_F(AssetService, ACachedNameAnswersAtOnceWithoutALoadAndANullCallbackDoesNothing) {
    std::shared_ptr<TextAsset> first;
    Service().AsynGetAsset<TextAsset>(
        "Greeting", [&](auto t) { first = t; }, true);
    EXPECT_EQ(first, nullptr);  // a load answers in a later frame
    // The cache miss is logged inside the call itself, since no frame has run yet.
    EXPECT_TRUE(log->contains("没有缓存:Greeting类型是:TextAsset"));
    ASSERT_TRUE(RunUntil([&] { return first != nullptr; }));
    EXPECT_EQ(first->text(), "你好");
    ASSERT_EQ(Service().CachedHandles.count("Greeting"), 1u);

    // This count is the baseline: if the cached name were loaded afresh, a new object would raise
    // it by the check below.
    const std::size_t objects = assets->loaded_object_count();
    std::shared_ptr<TextAsset> again;
    Service().AsynGetAsset<TextAsset>(
        "Greeting", [&](auto t) { again = t; }, true);
    EXPECT_EQ(again, first);  // before returning
    // The name is cached by now, so this call takes the immediate path with no callback to run.
    // The three frames after it give a stray load time to show up in the object count.
    Service().AsynGetAsset<TextAsset>("Greeting", nullptr, true);
    Frames(3);
    EXPECT_EQ(assets->loaded_object_count(), objects);
    EXPECT_EQ(Service().CachedHandles.size(), 1u);
}

TEST_F(AssetService, UncachedAndFailedLoadsLeaveNoCacheEntry) {
    // The counter is shared by both callbacks, so the wait ends when both have answered, in
    // whichever order. Both capture locals by reference and must run before the test returns.
    int calls = 0;
    std::shared_ptr<TextAsset> result;
    Service().AsynGetAsset<TextAsset>(
        "Greeting", [&](auto t) { result = t, ++calls; }, false);
    // The first load succeeds with caching off and this one fails with caching on, so the empty
    // cache below covers both reasons for leaving no entry. A failure still reaches the callback,
    // with null.
    Service().AsynGetAsset<TextAsset>(
        "Missing",
        [&](auto t) {
            EXPECT_EQ(t, nullptr);
            ++calls;
        },
        true);
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
    EXPECT_NE(result, nullptr);
    EXPECT_TRUE(Service().CachedHandles.empty());
    EXPECT_TRUE(log->contains("Failed to load ObjectMissing"));
    EXPECT_TRUE(log->contains("失败"));
}

TEST_F(AssetService, TwoAssetsWithOneNameKeepTheSecondAndReleasingTheListSkipsTheRepeat) {
    std::optional<CacheNames> names;
    bool answered = false;
    Service().LoadAssetsByLabelAsync("Dups", [&](auto n) { names = n, answered = true; });
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    ASSERT_TRUE(names);
    // The list has one name per loaded asset, not per cache entry, so "Dup" stands twice although
    // the cache holds it once.
    EXPECT_EQ(*names, (CacheNames{"Dup", "Dup"}));
    EXPECT_EQ(log->count("有名字重复的缓存，检查Dup"), 1u);
    EXPECT_TRUE(log->contains("标签下的资源加载完成Dups"));
    ASSERT_NE(Service().GetCacheAsset<TextAsset>("Dup"), nullptr);
    // Both assets went in under the same key and the later one replaced the earlier, so the text
    // is "second" and not "first".
    EXPECT_EQ(Service().GetCacheAsset<TextAsset>("Dup")->text(), "second");
    // A cached object asked for as another kind is null, without a log line.
    const std::size_t before = log->size();
    EXPECT_EQ(Service().GetCacheAsset<Sprite>("Dup"), nullptr);
    EXPECT_EQ(log->size(), before);

    // The first "Dup" empties the cache and the second finds nothing left, which must not fail.
    // The whole list writes the line once.
    Service().ReleaseCaches(names);
    EXPECT_TRUE(Service().CachedHandles.empty());
    EXPECT_EQ(log->count("检查根据名字释放handle，ReleaseCaches"), 1u);
    // A batch without content hands its callback an empty optional, so a caller may pass that
    // straight on here. It adds no further log line.
    Service().ReleaseCaches(std::nullopt);
    EXPECT_EQ(log->count("检查根据名字释放handle，ReleaseCaches"), 1u);
}

TEST_F(AssetService, ALabelWithoutContentGivesNullAndZeroBytes) {
    // The two requests run side by side and write to these locals, so the test waits for both
    // flags.
    bool loaded = false, sized = false;
    Service().LoadAssetsByLabelAsync("Nothing", [&](auto n) {
        EXPECT_FALSE(n.has_value());
        loaded = true;
    });
    // An estimate for an unknown label answers 0, the same figure as for content already
    // downloaded; just the log line tells the two apart. An unknown key answers -1 instead.
    Service().CheckDownLoadSizeByLabel("Nothing", [&](const std::string& label, float bytes) {
        EXPECT_EQ(label, "Nothing");
        EXPECT_EQ(bytes, 0.0f);
        sized = true;
    });
    ASSERT_TRUE(RunUntil([&] { return loaded && sized; }));
    EXPECT_TRUE(log->contains("通过标签预加载内容数量为0: 标签为：Nothing"));
    EXPECT_TRUE(log->contains("通过标签预估资源量失败: 标签为：Nothing"));
}

TEST_F(AssetService, AFailedSizeEstimateByKeyReachesTheCallbackAsMinusOneOnly) {
    // The answers are collected in a list so that a second call would show. The five extra frames
    // give a late one, such as a 0 after the -1, time to arrive.
    std::vector<float> answers;
    Service().CheckDownLoadSizeByKey("NoSuchKey",
                                     [&](const std::string&, float b) { answers.push_back(b); });
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    Frames(5);
    EXPECT_EQ(answers, std::vector<float>{-1.0f});
    EXPECT_TRUE(log->contains("预估下载容量失败"));
}

// The built sample course.
struct SampleAssetService : LogicFixture {
    void SetUp() override {
        LogicFixture::SetUp();
        // GTEST_SKIP returns from SetUp, so the engine isn't started and the test body doesn't
        // run. TearDown still does, with no asset system made.
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        StartEngine();
    }
};

TEST_F(SampleAssetService, AChapterContainerCachesItsSpritesThenItsAudio) {
    std::optional<CacheNames> names;
    // The flag is separate from the names because a failed batch answers with an empty optional.
    // Waiting on the names alone would then run to the frame limit.
    bool answered = false;
    Service().PreLoadByClassResContainer({"1001_1", "data"}, [&](auto n) {
        names = n;
        answered = true;
    });
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    ASSERT_TRUE(names);
    // The expected order is the picture, then the voices, then the three srt names.
    EXPECT_EQ(*names, (CacheNames{"1001_1_pic", "1001_1_voice", "1001_1_p2_voice",
                                  "1001_1_p3_voice", "1001_1_ex_voice", "1001_1_word_voice",
                                  "1001_1_m1_voice", "1001_1_m2_voice", "1001_1_m3_voice",
                                  "1001_1_p1_srt", "1001_1_p2_srt", "1001_1_p3_srt"}));
    EXPECT_NE(Service().GetCacheAsset<Sprite>("1001_1_pic"), nullptr);
    EXPECT_NE(Service().GetCacheAsset<AudioClip>("1001_1_voice"), nullptr);
    EXPECT_TRUE(log->contains("通过索引加载对象完成："));

    // An unknown chapter must still answer, or a caller waiting for the batch would hang. It gives
    // an empty optional and logs twice, for the reference and for the container.
    bool missing = false;
    Service().PreLoadByClassResContainer({"NoSuchChapter", "data"}, [&](auto n) {
        EXPECT_FALSE(n.has_value());
        missing = true;
    });
    ASSERT_TRUE(RunUntil([&] { return missing; }));
    EXPECT_TRUE(log->contains("加载AssetReference失败"));
    EXPECT_TRUE(log->contains("加载classrescontainer信息出错，检查"));
}

TEST_F(SampleAssetService, TheHallLabelCachesTheIconAtlasForSpriteLookUps) {
    std::optional<CacheNames> names;
    Service().LoadAssetsByLabelAsync("ReadHall", [&](auto n) { names = n; });
    ASSERT_TRUE(RunUntil([&] { return names.has_value(); }));
    // An atlas look-up takes two names, the cached atlas and the sprite within it. A missing
    // sprite and a missing atlas both give null; the missing atlas is also logged.
    EXPECT_NE(Service().GetSpriteFromAtlas("ClassIcons", "ClassIcons_1001"), nullptr);
    EXPECT_EQ(Service().GetSpriteFromAtlas("ClassIcons", "NoSuchIcon"), nullptr);
    EXPECT_EQ(Service().GetSpriteFromAtlas("NoAtlas", "x"), nullptr);
    EXPECT_TRUE(log->contains("atlas:NoAtlas不存在"));
    Service().ReleaseCaches(names);
    // The names handed to the callback cover all that the batch cached, so releasing them leaves
    // nothing behind.
    EXPECT_TRUE(Service().CachedHandles.empty());
}

TEST_F(SampleAssetService, ReferenceListsLoadInOrderWithNullForAFailure) {
    std::vector<std::shared_ptr<Sprite>> sprites;
    bool answered = false;
    // The failing reference stands in the middle on purpose: its null has to keep index 1, so that
    // callers can match results to references by position.
    Service().PreLoadByAssetReferenceList<Sprite>(
        {{"Cover_1002", "sprite"}, {"Nope", "sprite"}, {"Cover_1001", "sprite"}}, [&](auto list) {
            sprites = list;
            answered = true;
        });
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_NE(sprites[0], nullptr);
    EXPECT_EQ(sprites[1], nullptr);
    EXPECT_NE(sprites[2], nullptr);
    // Loading by reference list hands over the objects without entering them in the name-keyed
    // cache.
    EXPECT_TRUE(Service().CachedHandles.empty());
}

// The sample course as a remote pack read through a file URL, downloaded into the device cache.
struct RemoteAssetService : LogicFixture {
    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        // StartEngine isn't used here because it sets a built-in folder. With just the remote
        // catalogue and an empty cache folder under temp, the content counts as not yet
        // downloaded.
        AssetSystemConfig config;
        config.remote_catalog_url = "file://" + (SamplePack() / "catalog.json").string();
        config.cache_dir = temp / "data" / "content";
        assets = std::make_unique<AssetSystem>(config, loop.queue());
        // This must follow the creation of the asset system, because InstallServices stores the
        // raw pointer it holds at that moment.
        InstallServices();
        auto update = assets->update_catalogs();
        // The update finishes while frames run, so it is pumped here. A failed ASSERT in SetUp
        // keeps the test body from running without a catalogue.
        ASSERT_TRUE(RunUntil([&] { return update.is_done(); }));
        ASSERT_TRUE(update.succeeded()) << update.error();
    }
};

TEST_F(RemoteAssetService, AClassIsEstimatedDownloadedWithProgressAndThenNeedsNothing) {
    // -2 means "not answered yet". It can't be mistaken for an answer, as -1 is a failed estimate
    // and 0 means nothing to download.
    float before = -2;
    Service().CheckDownLoadSizeByKey("1001", [&](const std::string&, float b) { before = b; });
    ASSERT_TRUE(RunUntil([&] { return before != -2; }));
    EXPECT_GT(before, 0.0f);

    std::vector<float> progress;
    std::optional<bool> complete;
    Service().TryDownLoadAssetByKey(
        "1001", [&](bool ok) { complete = ok; }, [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(RunUntil([&] { return complete.has_value(); }));
    EXPECT_TRUE(*complete);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);

    float after = -2;
    Service().CheckDownLoadSizeByKey("1001", [&](const std::string&, float b) { after = b; });
    ASSERT_TRUE(RunUntil([&] { return after != -2; }));
    // The same key that needed bytes before the download now needs none, since its content is in
    // the device cache.
    EXPECT_EQ(after, 0.0f);

    // The hall label still needs bytes: downloading class 1001 didn't bring in all of the hall's
    // content.
    float label = -2;
    Service().CheckDownLoadSizeByLabel("ReadHall", [&](const std::string&, float b) { label = b; });
    ASSERT_TRUE(RunUntil([&] { return label != -2; }));
    EXPECT_GT(label, 0.0f);
    EXPECT_TRUE(log->contains("查询现需要下载的容量结束"));
}

}  // namespace
}  // namespace pelumo::logic_test
