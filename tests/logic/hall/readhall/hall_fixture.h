// The reading hall on the simulated clock: the logic's test engine (stored settings, layer roots,
// the managers' frame hooks) with the timer service and a tween manager ticked every frame, the
// hall's skeletons in the skeleton library, a small class table of two types, and the content's
// "ReadHall" template attached to a hall panel as the panel manager would. Dialog texts are
// collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/tween/tween_manager.h"
#include "logic/assets/logic_fixture.h"
#include "logic/core/event_manager.h"
#include "logic/core/global_define.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/hall/read_hall_panel.h"

namespace hall_test {

namespace fs = std::filesystem;
using Hotfix::GlobalDefine;
using Hotfix::Data::ReadClassInfo;
using Hotfix::Manager::DataManager;
using Hotfix::Manager::ReadHallController;
using Hotfix::UI::ReadHallPanel;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Type 1 holds 3001..3005, type 2 holds 3006; 3005 has no content name.
constexpr const char* kTable = R"([
  {"ClassID":3001,"ClassType":1,"ClassIndex":1,"Title":"一","ChResName":"3001","ClassPicPath":"ClassIcons_1001"},
  {"ClassID":3002,"ClassType":1,"ClassIndex":2,"Title":"二","ChResName":"3002","ClassPicPath":"ClassIcons_1002"},
  {"ClassID":3003,"ClassType":1,"ClassIndex":3,"Title":"三","ChResName":"3003"},
  {"ClassID":3004,"ClassType":1,"ClassIndex":4,"Title":"四","ChResName":"3004"},
  {"ClassID":3005,"ClassType":1,"ClassIndex":5,"Title":"五","ChResName":""},
  {"ClassID":3006,"ClassType":2,"ClassIndex":1,"Title":"六","ChResName":"3006"}])";

class HallFixture : public pelumo::logic_test::LogicFixture {
protected:
    DataManager& data = *DataManager::instance();
    ReadHallController hall;
    std::vector<std::string> messages;
    std::vector<int> selected;
    std::unique_ptr<pelumo::TweenManager> tweens;
    std::shared_ptr<ReadHallPanel> panel;
    Callback<int> onSelect = Callback<int>::From([this](int id) { selected.push_back(id); });

    void SetUp() override {
        LogicFixture::SetUp();
        pelumo::register_skeleton_components();
        InstallServices();
        tweens = std::make_unique<pelumo::TweenManager>(loop);
        hooks.push_back(loop.add_hook(pelumo::FramePhase::Update,
                                      [] { Hotfix::Manager::TimeManager::instance()->Update(); }));
        for (const char* name : {"hall_item", "duck", "dragonfly"}) {
            const fs::path dir = fs::path(PELUMO_SOURCE_DIR) / "content";
            fs::path file = dir / "builtin/skeletons" / (std::string(name) + ".skel.json");
            if (!fs::exists(file))
                file = dir / "skeletons" / (std::string(name) + ".skel.json");
            auto skeleton = pelumo::SkeletonData::parse(ReadFile(file), name);
            ASSERT_NE(skeleton, nullptr) << name;
            pelumo::SkeletonLibrary::global().add(skeleton);
        }
        data.classDataDic.clear();
        data.classInfoDic.clear();
        data.curStudyType = -1;
        data.curStudyIndex = 0;
        data.LoadClassTable(kTable);
        GlobalDefine::GlobalUIUnLock();
        hall.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        EventManager::AddListener<int>(GlobalDefine::OnSelectClassByID, onSelect);
    }

    void TearDown() override {
        EventManager::RemoveListener<int>(GlobalDefine::OnSelectClassByID, onSelect);
        if (panel)
            panel->Destroy();
        panel.reset();
        hall.MainPanel = {};
        if (hall.LoopActionID >= 0)
            Hotfix::Manager::TimeManager::instance()->RemoveDelayAction(hall.LoopActionID);
        tweens.reset();
        pelumo::SkeletonLibrary::global().clear();
        GlobalDefine::GlobalUIUnLock();
        LogicFixture::TearDown();
    }

    // The server's records: one per class, with these study states in table order.
    void Records(const std::vector<int>& study) {
        std::vector<Hotfix::Data::ClassRecord_Net> list;
        for (std::size_t i = 0; i < study.size(); ++i)
            list.push_back({"u", 3001 + static_cast<int>(i), study[i], 0, ""});
        data.UpdateAllClassRecords(list);
    }
    std::shared_ptr<ReadClassInfo> Info(int id) { return data.GetClassInfo(id); }

    // The hall panel over the content's template, laid over the default layer, its first
    // frame run (the lists initialise).
    ReadHallPanel& OpenPanel() {
        const fs::path file =
            fs::path(PELUMO_SOURCE_DIR) / "content/course/ui/ReadHall.template.json";
        auto t = pelumo::Template::parse(ReadFile(file), "ReadHall");
        EXPECT_NE(t, nullptr);
        pelumo::SceneObject* layer = scene.find("UI/DefaultCanvas");
        panel = std::make_shared<ReadHallPanel>("ReadHall");
        pelumo::SceneObject* copy = t->instantiate(scene, layer);
        panel->SetSceneObject(copy, nullptr);
        panel->Init();
        copy->rect().reset_fill();
        hall.OnHallLoaded(panel.get());
        Frames(1);
        return *panel;
    }
    pelumo::SceneObject* Object(const std::string& path) const {
        return panel ? panel->FindObject(path) : nullptr;
    }
    // The item view bound to `index` of the main list, or null.
    Hotfix::UI::HallClassItemView* ItemAt(int index) {
        auto* holder = panel->titlescroll->List()->holder_for(index);
        if (!holder)
            return nullptr;
        auto it = panel->cachedics.find(holder->root());
        return it == panel->cachedics.end() ? nullptr : it->second.get();
    }
    static bool Shown(const pelumo::Ref<pelumo::SceneObject>& o) {
        return o.get() && o->active_self();
    }
    // The name of the status child shown, "" when the group is hidden.
    static std::string StatusShown(const Hotfix::UI::HallClassItemView& v) {
        if (!Shown(v.statusTf))
            return "";
        for (const auto& c : v.statusTf->children()) {
            if (c->active_self())
                return c->name();
        }
        return "?";
    }
    void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }
};

}  // namespace hall_test
