// A class's content downloaded from a content host on loopback: the hall waits, downloads with
// its percentage rising, answers a second tap with a wait, ends ready; with the host cutting its
// answers off the download fails with its dialog, the class waits again, and a later tap succeeds.
#include "logic/assets/dynamic_source_manager.h"
#include "support/stub_server.h"

#include "hall_fixture.h"

namespace hall_test {
namespace {

namespace ResStatus = Hotfix::Data::ResStatus;

class Download : public HallFixture {
protected:
    std::unique_ptr<pelumo::testing::StubServer> host;
    std::vector<float> progress;
    Callback<int, float> onProgress = Callback<int, float>::From([this](int id, float p) {
        if (id == 1001)
            progress.push_back(p);
    });

    void SetUp() override {
        HallFixture::SetUp();
        if (!fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        host = std::make_unique<pelumo::testing::StubServer>();
        host->mount("/content", pelumo::logic_test::SamplePack());
        ASSERT_GT(host->port(), 0);
        pelumo::AssetSystemConfig config;
        config.builtin_dir = fs::path(PELUMO_BINARY_DIR) / "builtin-content";
        config.remote_catalog_url =
            "http://127.0.0.1:" + std::to_string(host->port()) + "/content/catalog.json";
        config.cache_dir = temp / "data" / "content";
        assets = std::make_unique<pelumo::AssetSystem>(config, loop.queue());
        InstallServices();
        auto check = assets->check_for_catalog_updates();
        ASSERT_TRUE(RunUntil([&] { return check.is_done(); }));
        ASSERT_TRUE(check.result());
        auto update = assets->update_catalogs(*check.result());
        ASSERT_TRUE(RunUntil([&] { return update.is_done(); }));
        data.classDataDic.clear();
        data.classInfoDic.clear();
        data.UpdateClassData(
            {{1001, 1, 1, "ClassIcons_1001", "Cover_1001", "", "静夜思", "", "1001", ""},
             {1002, 1, 2, "ClassIcons_1002", "Cover_1002", "", "春晓", "", "1002", ""}});
        data.UpdateAllClassRecords({{"u", 1001, 1, 0, ""}, {"u", 1002, 0, 0, ""}});
        EventManager::AddListener<int, float>(GlobalDefine::ClassResDownLoadingProgress,
                                              onProgress);
    }
    void TearDown() override {
        if (EventManager::HasEvent(GlobalDefine::ClassResDownLoadingProgress))
            EventManager::RemoveListener<int, float>(GlobalDefine::ClassResDownLoadingProgress,
                                                     onProgress);
        HallFixture::TearDown();
        host.reset();
    }
};

TEST_F(Download, AClassNotOnTheDeviceDownloadsWithItsProgressAndAFailedOneCanBeRetried) {
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    // A check asked after the hall's answers after them.
    bool checked = false;
    Hotfix::Manager::DynamicSourceManager::instance()->CheckDownLoadSizeByKey(
        "1002", [&](std::string, float size) { checked = size > 0; });
    ASSERT_TRUE(RunUntil([&] { return checked; }));
    Frames(1);
    auto* item = ItemAt(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(StatusShown(*item), "Wait");

    // The host cuts its answers off: the download fails, the class waits again.
    host->set_cut_off(true);
    hall.OnSelectClassByID(1001);
    EXPECT_EQ(Info(1001)->ResStatus, ResStatus::Downloading);
    EXPECT_EQ(StatusShown(*item), "DownLoading");
    ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.front(), "下载失败，可能因为网络异常，如果还有疑问，请联系客服");
    EXPECT_EQ(Info(1001)->ResStatus, ResStatus::NotOnDevice);
    EXPECT_EQ(StatusShown(*item), "Wait");

    // Back again: a tap downloads it, a second tap meanwhile is asked to wait.
    messages.clear();
    progress.clear();
    host->set_cut_off(false);
    hall.OnSelectClassByID(1001);
    hall.OnSelectClassByID(1001);
    EXPECT_EQ(messages, std::vector<std::string>{"请等待下载完成"});
    ASSERT_TRUE(RunUntil([&] { return Info(1001)->ResStatus == ResStatus::Ready; }));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(StatusShown(*item), "");
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    (void)p;
}

}  // namespace
}  // namespace hall_test
