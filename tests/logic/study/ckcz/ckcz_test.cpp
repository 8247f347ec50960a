// The read-aloud chapter of class 1001 on the simulated clock, with a microphone fed from a file
// (a tone between 0.5 s and 1.5 s) through SDL's disk driver: the step titles and layouts, the
// title voice before the first step only, the type that moves on by itself, recording with its
// 20-second stop (and what a step change or closing does to a running recording), the recording
// of an earlier visit, and the model video written once into the temporary folder and reused.
#include <cmath>

#include "engine/audio/microphone.h"
#include "engine/net/http_client.h"
#include "engine/video/video_display.h"
#include "logic/study/chapters/ckcz/ckcz_controller.h"
#include "logic/study/chapters/ckcz/ckcz_panel.h"
#include "study_fixture.h"

namespace study_test {
namespace {

using Hotfix::Manager::CkczController;
using Hotfix::UI::CkczPanel;
namespace StudyStatus = Hotfix::Data::StudyStatus;

// Steps of the sample chapter "1001_4".
constexpr int kRhyme = 0, kText = 1, kAutoEnd = 2, kVideo = 3;

// Runs the real panel and controller against a file-fed microphone, a sound pool and an HTTP
// client that the fixture owns and lends to the services. The order in SetUp and TearDown matters
// because the services hold plain pointers to them.
class ReadAloud : public StudyFixture {
protected:
    CkczController& ckcz = *ControllerManager::instance()->GetController<CkczController>();
    // Paths in the order they were asked for, so a test can check both how often a sound was
    // loaded and which came first.
    std::vector<std::string> loads;
    std::optional<pelumo::Microphone> mic;
    std::unique_ptr<pelumo::HttpClient> http;
    // Read in SetUp, so a derived fixture has to change it in its constructor, which runs earlier.
    bool withMicrophone = true;

    void SetUp() override {
        StudyFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before the rest is built.
        if (IsSkipped())
            return;
        if (withMicrophone) {
            ::setenv("SDL_DISKAUDIODELAY", "2", 1);
            // Three seconds make 132300 samples. The tone fills samples 22050 to 66149, which is
            // 0.5 s to 1.5 s, and silence surrounds it. A step of 0.06 radians per sample gives
            // about 421 Hz.
            const int rate = 44100;
            std::vector<float> input(static_cast<std::size_t>(3 * rate), 0.0f);
            for (std::size_t i = rate / 2; i < std::size_t{3 * rate / 2}; ++i)
                input[i] = 0.3f * static_cast<float>(std::sin(i * 0.06));
            const fs::path file = tempDir.path() / "mic.raw";
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()),
                       static_cast<std::streamsize>(input.size() * sizeof(float)));
            // One SDL audio driver serves output and capture: the pool goes to a file too.
            pool.reset();
            pelumo::SoundPoolOptions so;
            so.device.driver = "disk";
            so.device.device = (tempDir.path() / "out.raw").string();
            pool = std::make_unique<pelumo::SoundPool>(so);
            pelumo::MicrophoneOptions o;
            o.driver = "disk";
            o.device = file.string();
            mic.emplace(o, &loop);
        } else {
            // Stands for a device with no microphone. The sound pool of the base fixture stays in
            // use in this branch.
            pelumo::MicrophoneOptions o;
            o.present = false;
            mic.emplace(o);
        }
        // Starts from a copy of the installed services, so whatever isn't replaced below keeps its
        // value.
        pelumo::Services services = pelumo::Services::get();
        services.microphone = &*mic;
        // The pool may have been rebuilt above, so its new address has to be installed.
        services.sound = pool.get();
        // Recordings are played back from their file through the HTTP client.
        http = std::make_unique<pelumo::HttpClient>(loop.queue());
        services.http = http.get();
        pelumo::Services::install(services);
        // Every sound loaded by address is noted, then loaded as usual.
        Hotfix::Manager::AudioManager::ClipSource source;
        // The path is noted before loading starts, so a load that is later abandoned still counts.
        // The lambda captures the fixture, which is why TearDown takes the source off again.
        source.load = [this](const std::string& path, bool cache,
                             HotCallback<Hotfix::Manager::AudioManager::Clip> done) {
            loads.push_back(path);
            Hotfix::Manager::DynamicSourceManager::instance()->AsynGetAsset<pelumo::AudioClip>(
                path, std::move(done), cache);
        };
        Hotfix::Manager::AudioManager::instance()->SetClipSource(source);
    }
    // The load hook goes and the video closes first, while the fixture is whole. Then the base is
    // torn down, the service pointers are cleared, and the objects they pointed to are destroyed
    // last.
    void TearDown() override {
        if (auto* audio = Hotfix::Manager::AudioManager::existing()) {
            audio->SetClipSource({});
            if (audio->videoPlayer)
                audio->videoPlayer->close();
        }
        // The microphone and the HTTP client still exist during this call, so code that it shuts
        // down can still reach them.
        StudyFixture::TearDown();
        pelumo::Services services = pelumo::Services::get();
        services.microphone = nullptr;
        services.http = nullptr;
        pelumo::Services::install(services);
        mic.reset();
        http.reset();
    }

    CkczPanel* Panel() const { return ckcz.GetMainPanel<CkczPanel>(); }
    // False means no panel, no such object, or an object hidden by itself or by a parent. A
    // misspelt path therefore reads as hidden, and passes a check for false.
    bool On(const std::string& path) const {
        const pelumo::SceneObject* o = Panel() ? Panel()->FindObject("Content/" + path) : nullptr;
        return o && o->active_in_hierarchy();
    }
    // Class 1001 on its list with every chapter before the read-aloud one complete, then that
    // chapter chosen at `step`, run until its content part shows.
    void StartAt(int step) {
        // The assertions in here leave just this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        Records(StudyStatus::Started, "");
        Open();
        ASSERT_TRUE(ListShown());
        // The chapter is looked up by its kind, not by a fixed position. This 5 is a chapter kind
        // and has nothing to do with the step types in the title table.
        int kind5 = -1;
        for (std::size_t i = 0; i < launch.chapterResRefs.size(); ++i)
            if (launch.chapterResRefs[i].Ch_Type == 5)
                kind5 = static_cast<int>(i);
        ASSERT_GE(kind5, 0) << "class 1001 has no read-aloud chapter";
        chapter = kind5;
        // The records must be in place before the click, because the chapter opens at the
        // StepIndex stored here.
        for (int i = 0; i < kind5; ++i) Chapters()[static_cast<std::size_t>(i)].Status = 2;
        Chapters()[static_cast<std::size_t>(kind5)].Status = 1;
        Chapters()[static_cast<std::size_t>(kind5)].StepIndex = step;
        launch.OnPlayerClickChapter(kind5);
        ASSERT_TRUE(RunUntil([&] { return Panel() && Active(Panel()->ContentPart.get()); }))
            << "the read-aloud chapter did not reach its content";
    }
    // Runs until "Record" is offered (the reading, and the video when there is one, are over).
    void UntilRecordable(int limit = 3000) {
        ASSERT_TRUE(RunUntil([&] { return On("Record"); }, limit)) << "recording is not offered";
    }
    // The index is the step's own record number, not its position: the tests use 2 for kText,
    // which is position 1. StartAt must have run, since it sets `chapter`.
    fs::path Recording(int index) const {
        return tempDir.path() / "data" /
               ("record_1001_" + std::to_string(chapter) + "_" + std::to_string(index) + ".wav");
    }
    fs::path VideoFile() const { return tempDir.path() / "cache" / "1001_1001_4_video"; }
    // Calls the button's handlers directly and doesn't check that the button shows, so call
    // UntilRecordable first.
    void TapRecord() { Panel()->RecordBtn->on_click.invoke(); }
    int chapter = -1;
};

TEST_F(ReadAloud, TitlesAndLayoutsFollowTheStepType) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    struct Case {
        int type;
        const char* title;
        bool idiomBox;
        pelumo::Text::Alignment align;
        bool autoEnd;
    };
    using A = pelumo::Text::Alignment;
    // Types 5, 0 and 22 have no title and show the defaults: an empty title, justified text, no
    // idiom box and no automatic end.
    const Case cases[] = {
        {1, "回答问题", false, A::Justified, false}, {2, "看图说话", false, A::Justified, false},
        {3, "诵读经典", false, A::Center, false},    {4, "成语跟读", true, A::Center, false},
        {6, "读儿歌", false, A::Center, false},      {7, "诗歌朗诵", false, A::Center, false},
        {8, "课文朗读", false, A::Center, false},    {9, "成语接龙", false, A::Justified, false},
        {10, "读一读", false, A::Justified, false},  {11, "日积月累", false, A::Justified, false},
        {21, "看图说话", false, A::Center, true},    {5, "", false, A::Justified, false},
        {0, "", false, A::Justified, false},         {22, "", false, A::Justified, false},
    };
    CkczPanel* p = Panel();
    // One panel takes all the cases in turn, so each update must also undo the one before. Type 6
    // has to hide the idiom box that type 4 opened, and type 5 has to clear the automatic end that
    // type 21 set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CkczController::GetTilteName(c.type), c.title);
        EXPECT_EQ(CkczController::GetTitleVoice(c.type), c.type == 6 ? "c_erge" : "");
        p->UpdateContent("1001_4_pic", c.type, CkczController::GetTilteName(c.type), "文字", 7);
        EXPECT_EQ(p->titleName->text(), c.title);
        EXPECT_EQ(On("Question4"), c.idiomBox);
        EXPECT_EQ(On("Question1"), !c.idiomBox);
        pelumo::Text* shown = c.idiomBox ? p->QuestionText4.get() : p->QuestionText1.get();
        EXPECT_EQ(shown->text(), "文字");
        // The alignment is compared for the ordinary text field alone, so the value in the row of
        // type 4 isn't checked.
        if (!c.idiomBox) {
            EXPECT_EQ(shown->alignment(), c.align);
        }
        EXPECT_EQ(p->bAutoEnd, c.autoEnd);
        EXPECT_EQ(p->recordIndex, 7);
    }
}

TEST_F(ReadAloud, TheTitleVoicePlaysBeforeTheFirstStepOnlyAlsoWhenComingBack) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kRhyme));
    auto count = [&](const std::string& name) {
        return std::count(loads.begin(), loads.end(), name);
    };
    // Both iterators must be used before more sounds load, as a growing vector invalidates them.
    // If the start sound were missing, `start` would be the end and the comparison below would
    // fail too.
    const auto start = std::find(loads.begin(), loads.end(), CkczController::kStartSound);
    const auto title = std::find(loads.begin(), loads.end(), "c_erge");
    ASSERT_NE(title, loads.end());
    EXPECT_LT(start, title) << "the start sound comes first";
    EXPECT_EQ(count("c_erge"), 1);
    // The reading waits for the title voice.
    auto* audio = Hotfix::Manager::AudioManager::instance();
    // The ID stays negative until the reading is played, so the two checks together show that the
    // reading comes after the title voice and not alongside it.
    EXPECT_LT(audio->cacheSoundID, 0);
    ASSERT_TRUE(RunUntil([&] { return audio->cacheSoundID >= 0; }, 1000));
    Panel()->OnClickForward();
    EXPECT_EQ(ckcz.curChapterIndex, kText);
    Seconds(2);
    EXPECT_EQ(count("c_erge"), 1) << "a later step plays no title voice";
    Panel()->OnClickBack();
    EXPECT_EQ(ckcz.curChapterIndex, kRhyme);
    EXPECT_EQ(count("c_erge"), 2) << "coming back to the first step plays it again";
    // Forward while the title voice still loads: the first step's reading never starts late.
    Panel()->OnClickForward();
    // Long enough for the abandoned title voice to finish. If its callback still acted, the step
    // or the title would no longer be those of kText.
    Seconds(3);
    EXPECT_EQ(ckcz.curChapterIndex, kText);
    EXPECT_EQ(Panel()->titleName->text(), "诵读经典");
}

TEST_F(ReadAloud, TheAutoEndTypeGoesForwardByItselfWithoutOfferingARecording) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kAutoEnd));
    EXPECT_TRUE(Panel()->bAutoEnd);
    bool offered = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Looked at inside the condition, because a button shown briefly would be gone by the
            // time the wait ends. The step is compared as well, since the video step that follows
            // may offer a recording rightly.
            if (ckcz.curChapterIndex == kAutoEnd && On("Record"))
                offered = true;
            return ckcz.curChapterIndex == kVideo;
        },
        3000));
    EXPECT_FALSE(offered);
    EXPECT_EQ(ckcz.fastContinueCount, 0) << "a step that ended by itself is no skip";
    // The saved step moves along too, so a later visit would resume at the video.
    EXPECT_EQ(Chapters()[static_cast<std::size_t>(chapter)].StepIndex, kVideo);
}

TEST_F(ReadAloud, ARecordingStopsByItselfAfterTwentySecondsThenIsSavedAndPlayedBack) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    UntilRecordable();
    EXPECT_FALSE(fs::exists(Recording(2)));
    EXPECT_FALSE(On("PlayRecord"));
    TapRecord();
    EXPECT_TRUE(Panel()->recorder.isRecording());
    EXPECT_TRUE(On("Stop"));
    EXPECT_FALSE(On("Record"));
    EXPECT_EQ(ckcz.studyFlag, Hotfix::Manager::ChapterController::kFinished)
        << "recording finishes the step";
    // The two waits bracket the limit: still recording at 19.8 s, stopped by 20.2 s.
    Seconds(19.8);
    EXPECT_TRUE(Panel()->recorder.isRecording());
    Seconds(0.4);
    EXPECT_FALSE(Panel()->recorder.isRecording());
    EXPECT_FALSE(On("Stop"));
    EXPECT_TRUE(On("Record"));
    ASSERT_TRUE(fs::exists(Recording(2)));
    EXPECT_TRUE(log->contains("try to load path at: "));
    EXPECT_TRUE(On("PlayRecord"));

    // Coming back to the step shows its recording's button.
    Panel()->OnClickForward();
    // The button belongs to the recording of the step on show, so it goes away on the next step
    // and returns when going back finds the saved file.
    EXPECT_FALSE(On("PlayRecord"));
    Panel()->OnClickBack();
    EXPECT_TRUE(On("PlayRecord"));
    EXPECT_TRUE(Panel()->playRecordBtn->voiceBtn()->object().active_self()) << "shown idle";
}

TEST_F(ReadAloud, PressingStopEarlySavesWhatWasRecordedAndPlaysItBack) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    UntilRecordable();
    TapRecord();
    Seconds(2);
    // Stops through the Stop animation's trigger, the path a press takes, and not by calling the
    // handler.
    Panel()->StopSpine->triggerAction(Panel()->StopSpine.get());
    EXPECT_TRUE(log->contains("停止录音"));
    EXPECT_FALSE(Panel()->recorder.isRecording());
    EXPECT_FALSE(Panel()->AutoStopPending());
    ASSERT_TRUE(fs::exists(Recording(2)));
    // About the tone and its margins: 1.2 s of 16-bit mono.
    const auto bytes = fs::file_size(Recording(2));
    // Takes off the 44-byte header, then divides by 2 bytes per sample and 44100 samples per
    // second. 1.2 s is 52920 samples, so the file holds about 105884 bytes although 2 s were
    // recorded: the silence around the tone is cut.
    EXPECT_NEAR((bytes - 44) / 2.0 / 44100, 1.2, 0.05);
    ASSERT_TRUE(
        RunUntil([&] { return !Panel()->playRecordBtn->voiceBtn()->object().active_self(); }, 200))
        << "the voice button plays while the recording is heard";
    // Runs well past the 20-second limit, so a stop still pending would save a second time and
    // raise the count to 2.
    Seconds(25);
    EXPECT_EQ(log->count("Saving audio clip at: "), 1u) << "the cancelled stop does not fire";
}

TEST_F(ReadAloud, AStepChangeOrClosingDropsARunningRecordingAndItsStop) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    UntilRecordable();
    TapRecord();
    Seconds(1.5);
    Panel()->OnClickForward();
    // Three separate things must end: the panel's recorder, its timed stop and the capture on the
    // microphone itself.
    EXPECT_FALSE(Panel()->recorder.isRecording());
    EXPECT_FALSE(Panel()->AutoStopPending());
    EXPECT_FALSE(mic->recording());
    // Goes beyond the moment the dropped recording would have stopped by itself, so a forgotten
    // timer would show up as a saved file.
    Seconds(25);
    EXPECT_FALSE(fs::exists(Recording(2)));
    EXPECT_FALSE(log->contains("Saving audio clip at: "));
    EXPECT_EQ(ckcz.curChapterIndex, kVideo) << "the next step ended by itself meanwhile";

    // Closing the panel while recording: nothing is saved, nothing plays.
    Panel()->OnClickBack();
    // Two steps back, from kVideo at 3 over kAutoEnd at 2 to kText at 1.
    Panel()->OnClickBack();
    ASSERT_EQ(ckcz.curChapterIndex, kText);
    UntilRecordable();
    TapRecord();
    Seconds(1.5);
    // Counted while the timed stop is still pending. After closing, the count must be lower, which
    // shows that the panel took its timers with it.
    const std::size_t timers = Hotfix::Manager::TimeManager::instance()->CommandCount();
    Panel()->ClickRetrunBtn();
    ASSERT_TRUE(ListShown());
    EXPECT_FALSE(mic->recording());
    Frames(2);
    EXPECT_LT(Hotfix::Manager::TimeManager::instance()->CommandCount(), timers);
    Seconds(25);
    EXPECT_FALSE(fs::exists(Recording(2)));
    // The log covers the whole test, so this also shows that neither dropped recording was played.
    EXPECT_FALSE(log->contains("try to load path at: "));
}

class ReadAloudWithoutMicrophone : public ReadAloud {
protected:
    ReadAloudWithoutMicrophone() { withMicrophone = false; }
};

TEST_F(ReadAloudWithoutMicrophone, AnOlderRecordingIsNotPlayedAsIfItWereNew) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    UntilRecordable();
    // A recording of an earlier visit.
    pelumo::logic_test::WriteFile(Recording(2), "RIFF");
    TapRecord();
    EXPECT_TRUE(log->contains("没有话筒"));
    Seconds(1);
    // The handler is called directly here and must cope with a null argument.
    Panel()->OnClickStopRecord(nullptr);
    EXPECT_FALSE(log->contains("try to load path at: "));
    // The four bytes of "RIFF" are still there, so the attempt without a microphone neither
    // overwrote nor emptied the older file.
    EXPECT_EQ(fs::file_size(Recording(2)), 4u);
    EXPECT_TRUE(On("PlayRecord")) << "the older one can still be heard when asked for";
    EXPECT_TRUE(On("Record"));
}

TEST_F(ReadAloud, TheVideoIsWrittenOnceIntoTheTemporaryFolderAndReusedOnPlayAgain) {
    // A stale file of another size is replaced.
    pelumo::logic_test::WriteFile(VideoFile(), "stale");
    ASSERT_NO_FATAL_FAILURE(StartAt(kVideo));
    EXPECT_TRUE(log->contains("temppath:" + VideoFile().string()));
    ASSERT_TRUE(fs::exists(VideoFile()));
    // No partial file may remain beside the finished one.
    EXPECT_FALSE(fs::exists(VideoFile().string() + ".part"));
    EXPECT_GT(fs::file_size(VideoFile()), 1000u);
    EXPECT_EQ(log->count("视频文件已写入"), 1u);
    // Set from the start of the video until its end; while it is set, a tap on play does nothing.
    // The "temppath:" count staying at 1 below proves that.
    EXPECT_TRUE(Panel()->vplayLock);
    EXPECT_TRUE(On("Video"));
    ASSERT_TRUE(RunUntil([&] { return log->contains("第一帧加载结束"); }, 500));
    EXPECT_FALSE(On("Pic")) << "the picture gives way to the video";
    // A tap while it plays is ignored.
    Panel()->OnClickPlayVideo();
    EXPECT_EQ(log->count("temppath:"), 1u);
    ASSERT_TRUE(RunUntil([&] { return log->contains("播放结束"); }, 1500));
    EXPECT_TRUE(On("Pic"));
    EXPECT_FALSE(Panel()->vplayLock);
    UntilRecordable();
    ASSERT_TRUE(RunUntil([&] { return On("PlayAgain"); }, 1500));
    EXPECT_TRUE(log->contains("准备手势"));
    // Kept for comparison, because a rewrite with the same content would leave the size unchanged
    // but not the time.
    const auto written = fs::last_write_time(VideoFile());

    Panel()->playAgainBtn->on_click.invoke();
    EXPECT_EQ(log->count("temppath:"), 2u);
    EXPECT_EQ(log->count("视频文件已写入"), 1u) << "the file is reused";
    EXPECT_EQ(fs::last_write_time(VideoFile()), written);
    EXPECT_FALSE(On("Record"));
    // The log is never cleared between the two showings, so the second one is recognised by the
    // count reaching 2.
    ASSERT_TRUE(RunUntil([&] { return log->count("第一帧加载结束") == 2; }, 500));
    ASSERT_TRUE(RunUntil([&] { return log->count("播放结束") >= 2; }, 1500));
    UntilRecordable();
}

TEST_F(ReadAloud, AVideoThatCannotBeShownLeavesThePictureAndTheReading) {
    ASSERT_NO_FATAL_FAILURE(StartAt(kText));
    UntilRecordable();
    // The same panel stays open for all three attempts. Each calls TryToPlayVideo with a file name
    // and an asset name, and after each the step must offer recording again.
    CkczPanel* p = Panel();
    // Not loaded with the chapter.
    p->TryToPlayVideo("1001_missing", "missing");
    EXPECT_TRUE(log->contains("没有视频资源：missing"));
    EXPECT_FALSE(On("Video"));
    EXPECT_TRUE(On("Pic"));
    EXPECT_FALSE(p->vplayLock);
    UntilRecordable();
    // A name that would leave the folder.
    p->TryToPlayVideo("../escape", "1001_4_video");
    // The asset name is a good one this time, so it is the file name alone that causes the
    // refusal.
    EXPECT_TRUE(log->contains("视频文件名不对：../escape"));
    EXPECT_FALSE(fs::exists(tempDir.path() / "escape"));
    UntilRecordable();
    // A corrupt file of the right size: the player reports it and the step goes on.
    auto asset =
        Hotfix::Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::TextAsset>(
            "1001_4_video");
    ASSERT_NE(asset, nullptr);
    // The length matches the asset, so the file passes for one already written and is reused. A
    // different length would have it replaced, as with the stale file in the test above.
    pelumo::logic_test::WriteFile(VideoFile(), std::string(asset->bytes().size(), 'x'));
    // The earlier attempts may have logged the same line, so the wait below looks for an increase
    // and not for mere presence.
    const std::size_t before = log->count("这一步不播放视频");
    p->TryToPlayVideo("1001_1001_4_video", "1001_4_video");
    ASSERT_TRUE(RunUntil([&] { return log->count("这一步不播放视频") > before; }, 500));
    EXPECT_FALSE(On("Video"));
    EXPECT_TRUE(On("Pic"));
    UntilRecordable();
    // A video that never played can't be offered for another showing.
    EXPECT_FALSE(On("PlayAgain"));
}

}  // namespace
}  // namespace study_test
