// What the tests of the two video kinds share: a class on its chapter list with its first four
// chapters done (the records as the server would send them), its fifth chapter chosen and run
// until that chapter's content part shows, and the app's one video player.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../study_fixture.h"
#include "engine/video/video_player.h"

namespace study_test {

class VideoChapterFixture : public StudyFixture {
protected:
    static constexpr int kFifth = 4;

    std::shared_ptr<pelumo::VideoPlayer> Player() {
        return Hotfix::Manager::AudioManager::instance()->GetMediaPlayer();
    }

    // Class `id` on its list with chapters 1..4 done and the fifth open at `step`, then the
    // fifth chosen; runs until `contentShown` holds.
    void OpenFifthChapter(int id, const std::function<bool()>& contentShown, int step = 0) {
        std::string chapters = "[";
        for (int i = 0; i < 5; ++i)
            chapters += std::string(i ? "," : "") + R"({"ChType":0,"StarNum":)" +
                        (i < 4 ? "3" : "0") + R"(,"Status":)" + (i < 4 ? "2" : "1") +
                        R"(,"StepIndex":)" + std::to_string(i == kFifth ? step : 0) + "}";
        chapters += "]";
        for (int c = 1001; c <= 1006; ++c) data.SetLocalPrefs(std::to_string(c) + "_info", "");
        std::vector<Hotfix::Data::ClassRecord_Net> list;
        for (int c = 1001; c <= 1006; ++c)
            list.push_back({"u", c, c == id ? Hotfix::Data::StudyStatus::Started : 0, 0,
                            c == id ? chapters : ""});
        data.UpdateAllClassRecords(list);
        launch.StartClass(id);
        ASSERT_TRUE(RunUntil([&] { return ListShown(); })) << "the chapter list did not come up";
        launch.OnPlayerClickChapter(kFifth);
        ASSERT_TRUE(RunUntil(contentShown)) << "the chapter's content did not come up";
    }
};

}  // namespace study_test
