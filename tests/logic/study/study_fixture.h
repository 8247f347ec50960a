// A class being studied on the simulated clock: the logic's test engine over the built sample
// course, every panel class of the app registered, the timer, audio and tween services ticked
// every frame, the chapter skeletons in the skeleton library, and a curtain that covers and
// reveals at once. The class table is the course's; the records are set per test. Dialog texts
// are collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/sound_pool.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/assets/logic_fixture.h"
#include "logic/core/controller_manager.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/class_table.h"
#include "logic/study/chapters/qlqs/qlqs_controller.h"
#include "logic/study/chapters/qlqs/qlqs_panel.h"
#include "logic/study/chapters/zsyx/zsyx_controller.h"
#include "logic/study/chapters/zsyx/zsyx_panel.h"
#include "logic/study/class_launch.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/transition_overlay.h"

namespace study_test {

namespace fs = std::filesystem;

// Class 1001 opens with the guided reading; its questions chapter comes second.
constexpr int kReadingChapter = 0;
constexpr int kQuestionsChapter = 1;
using Hotfix::Data::ChapterRecord_Net;
using Hotfix::Data::ReadClassInfo;
using Hotfix::Manager::ClassLaunch;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::DataManager;
using Hotfix::Manager::QlqsController;
using Hotfix::Manager::ZsyxController;
using Hotfix::UI::ClassStudyPanel;
using Hotfix::UI::QlqsPanel;
using Hotfix::UI::ZsyxPanel;

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A curtain that is closed as soon as asked and open again as soon as asked.
class InstantCurtain : public Hotfix::UI::UIPanel, public Hotfix::UI::ITransitionOverlay {
public:
    InstantCurtain() : UIPanel("TransitionPanel") {}
    void StartClose(HotCallback<> closeEnd) override {
        ++closes;
        Show();
        if (closeEnd)
            closeEnd();
    }
    void StartOpen(HotCallback<> openEnd) override {
        ++opens;
        Hide();
        if (openEnd)
            openEnd();
    }
    int closes = 0, opens = 0;
};

class StudyFixture : public pelumo::logic_test::LogicFixture {
protected:
    DataManager& data = *DataManager::instance();
    ClassLaunch& launch = *ControllerManager::instance()->GetController<ClassLaunch>();
    ZsyxController& zsyx = *ControllerManager::instance()->GetController<ZsyxController>();
    QlqsController& qlqs = *ControllerManager::instance()->GetController<QlqsController>();
    std::vector<std::string> messages;
    std::unique_ptr<pelumo::TweenManager> tweens;
    std::shared_ptr<InstantCurtain> curtain;
    std::unique_ptr<pelumo::SoundPool> pool;

    void SetUp() override {
        LogicFixture::SetUp();
        if (!fs::exists(pelumo::logic_test::SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        pelumo::register_skeleton_components();
        for (const char* name : {"voice_button", "end_stars"}) {
            auto skeleton = pelumo::SkeletonData::parse(
                ReadText(fs::path(PELUMO_SOURCE_DIR) / "content/builtin/skeletons" /
                         (std::string(name) + ".skel.json")),
                name);
            ASSERT_NE(skeleton, nullptr) << name;
            pelumo::SkeletonLibrary::global().add(skeleton);
        }
        StartEngine();
        // A headless sound pool, so voices have ids that can be stopped.
        pelumo::SoundPoolOptions pool_options;
        pool_options.headless = true;
        pool = std::make_unique<pelumo::SoundPool>(pool_options);
        pelumo::Services services = pelumo::Services::get();
        services.sound = pool.get();
        pelumo::Services::install(services);
        auto& panels = *Hotfix::Manager::UIPanelManager::instance();
        for (const auto& type : Hotfix::ModuleClasses()) panels.CheckType(type);
        tweens = std::make_unique<pelumo::TweenManager>(loop);
        hooks.push_back(loop.add_hook(pelumo::FramePhase::Update, [] {
            Hotfix::Manager::TimeManager::instance()->Update();
            Hotfix::Manager::AudioManager::instance()->Update();
        }));
        // The curtain, loaded as the panel manager would have it.
        curtain = std::make_shared<InstantCurtain>();
        curtain->SetSceneObject(
            scene.create_object("TransitionPanel", scene.find("UI/LoadingCanvas")), nullptr);
        panels.m_UIPanelDic["TransitionPanel"] = curtain;
        data.classDataDic.clear();
        data.classInfoDic.clear();
        data.LoadClassTable(ReadText(pelumo::logic_test::SamplePack() / "ClassTable.json"));
        launch.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    }

    void TearDown() override {
        launch.Clear();
        launch.ShowMessage = nullptr;
        auto* audio = Hotfix::Manager::AudioManager::instance();
        audio->StopSoundArray(false);
        audio->StopAllPlayingSound(false);
        Hotfix::Manager::UIPanelManager::instance()->UnLoadAllPanel();
        Frames(2);
        tweens.reset();
        pelumo::SkeletonLibrary::global().clear();
        LogicFixture::TearDown();
        pool.reset();
    }

    // The server's records of classes 1001..1006 with these study states; `chapters` (JSON) for
    // 1001 when given.
    void Records(int study1001, const std::string& chapters = "",
                 int study1002 = Hotfix::Data::StudyStatus::Locked) {
        // The server's word only: no device copies to merge.
        for (int id = 1001; id <= 1006; ++id) data.SetLocalPrefs(std::to_string(id) + "_info", "");
        std::vector<Hotfix::Data::ClassRecord_Net> list;
        for (int id = 1001; id <= 1006; ++id) {
            const int status = id == 1001 ? study1001 : id == 1002 ? study1002 : 0;
            list.push_back({"u", id, status, 0, id == 1001 ? chapters : ""});
        }
        data.UpdateAllClassRecords(list);
    }
    std::shared_ptr<ReadClassInfo> Info(int id = 1001) { return data.GetClassInfo(id); }
    std::vector<ChapterRecord_Net>& Chapters(int id = 1001) { return *Info(id)->ChapterList; }

    // Opens the class and runs until the chapter list or a chapter's panel is up.
    void Open(int id = 1001) {
        launch.StartClass(id);
        ASSERT_TRUE(RunUntil([&] { return ListShown() || ZsyxPanelShown() || QlqsPanelShown(); }))
            << "neither the chapter list nor a chapter came up";
    }
    ClassStudyPanel* List() const { return launch.studyPanel; }
    bool ListShown() const { return List() && List()->isVisible(); }
    ZsyxPanel* Zsyx() const { return zsyx.GetMainPanel<ZsyxPanel>(); }
    bool ZsyxPanelShown() const { return Zsyx() && Zsyx()->isVisible(); }
    QlqsPanel* Qlqs() const { return qlqs.GetMainPanel<QlqsPanel>(); }
    bool QlqsPanelShown() const { return Qlqs() && Qlqs()->isVisible(); }
    // Runs until the questions chapter shows its content part (the start sound has ended).
    void UntilContent() {
        ASSERT_TRUE(RunUntil([&] { return Zsyx() && Active(Zsyx()->ContentPart.get()); }));
    }
    static bool Active(const pelumo::SceneObject* o) { return o && o->active_self(); }
    bool Shown(const std::string& path) const {
        const pelumo::SceneObject* o = Zsyx() ? Zsyx()->FindObject(path) : nullptr;
        return o && o->active_in_hierarchy();
    }
    void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }
    std::string Stored(int id = 1001) { return data.GetLocalPrefs(std::to_string(id) + "_info"); }
};

}  // namespace study_test
