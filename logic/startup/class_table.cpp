/*
 * Describes the module's classes as data, since C++ has no reflection that could list them at run
 * time. BuildTable writes one row per class, and ModuleClasses builds the list once and hands it
 * to HotfixLaunch::Start. The bootstrap walks it twice: DiscoverManagers reads the name and the
 * instance of a row's base to find the managers, then RegisterTaggedClasses offers the rows to the
 * tag collectors. Row order therefore matters, because it becomes the order in which managers are
 * found, initialised, started and ticked, and in which tagged classes reach the collectors.
 */
#include "logic/startup/class_table.h"

#include "logic/account/fast_login_panel.h"
#include "logic/account/setting_panel.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/assets/loader_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/global_define.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/hall/logo_panel.h"
#include "logic/hall/read_hall_panel.h"
#include "logic/media/audio_manager.h"
#include "logic/net/net_manager.h"
#include "logic/samples/sample_panels.h"
#include "logic/startup/sample_loaders.h"
#include "logic/startup/scene_load_manager.h"
#include "logic/study/chapters/ckcz/ckcz_panel.h"
#include "logic/study/chapters/cyjx/cyjx_panel.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_panel.h"
#include "logic/study/chapters/gyyw/gyyw_panel.h"
#include "logic/study/chapters/jylj/jylj_panel.h"
#include "logic/study/chapters/kthd/kthd_panel.h"
#include "logic/study/chapters/qlqs/qlqs_panel.h"
#include "logic/study/chapters/rshz/rshz_panel.h"
#include "logic/study/chapters/sgjs/sgjs_panel.h"
#include "logic/study/chapters/zsyx/zsyx_panel.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/agree_dialog_panel.h"
#include "logic/ui/book_panel.h"
#include "logic/ui/debug_info_panel.h"
#include "logic/ui/loading_panel.h"
#include "logic/ui/player_input_manager.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/tutorial_panel.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"
#include "logic/web/web_panel.h"

namespace Hotfix {

namespace {

using namespace Hotfix::Manager;

// Makes the shared bases first, then the rows that refer to them. A panel row carries a
// UIAttribute with the panel's url and its depth. The url is a key of its own and cannot be worked
// out from the class name: DebugInfoPanel has "DebugInfo", SettingPanel "Settings" and ZsyxPanel
// "ZSYX". Rows such as LoginPanel's take it from the class's kUrl, which keeps the text in one
// place. A scene loader carries a SceneLoadAttribute with its scene name instead, from the same
// GlobalDefine constants that the sample panels pass to LoadScene.
ClassList BuildTable() {
    // Made ahead of the list because three rows need it: its own, and those of SceneLoadAttribute
    // and UIAttribute, which name it as their base. Writing it out again inside a row would make a
    // second description of the same class.
    const Type managerAttribute =
        Types::Class("ManagerAttribute", "Hotfix.Manager.ManagerAttribute");
    // No row below names this as its base, and the controllers have no rows of their own. The
    // bootstrap reaches LoginCtrl by its C++ type, through ControllerManager::GetController.
    const Type baseController = Types::Class("BaseController", "Hotfix.Manager.BaseController");
    // Has to be made before uiPanel, which takes it as its base. Both also go into the list as
    // rows, ahead of the panels.
    const Type uiView = Types::Class("UIView", "Hotfix.UI.UIView");
    // The panel rows below pass this as their direct base. ExamineClass then looks for its marks
    // in "Hotfix.UI.UIPanel" and finds neither, so a panel is not taken for a manager and only the
    // tag collectors have a use for its row.
    const Type uiPanel = Types::Class("UIPanel", "Hotfix.UI.UIPanel", uiView);
    // The manager rows fix the start order: AudioManager comes first and UIViewManager last, and
    // SceneLoadManager gets its Init and Start before UIPanelManager. A manager that collects tags
    // needs CollectorManager instead of Manager, together with the full name of its tag class:
    // "Hotfix.SceneLoadAttribute" or "Hotfix.UI.UIAttribute". The same texts stand in the rows of
    // those two attribute classes, and the compiler does not tie them together, so a rename has to
    // change both places.
    return {
        // The framework.
        Types::WithoutBase("IManager", "Hotfix.Manager.IManager"),
        Types::WithoutBase("IAttribute", "Hotfix.Manager.IAttribute"),
        Types::WithoutBase("IController", "Hotfix.Manager.IController"),
        Types::Class("ManagerBase`1", "Hotfix.Manager.ManagerBase`1"),
        Types::GenericDefinitionOverOpenBase("ManagerBaseWithAttr`2",
                                             "Hotfix.Manager.ManagerBaseWithAttr`2"),
        managerAttribute,
        Types::Class("AttributeData", "Hotfix.Manager.AttributeData"),
        baseController,
        Types::Class("CHelps", "Hotfix.Manager.CHelps"),
        // The managers, alphabetically.
        Types::Manager<AudioManager>("AudioManager", "Hotfix.Manager.AudioManager"),
        Types::Manager<ControllerManager>("ControllerManager", "Hotfix.Manager.ControllerManager"),
        Types::Manager<DataManager>("DataManager", "Hotfix.Manager.DataManager"),
        Types::Manager<DynamicSourceManager>("DynamicSourceManager",
                                             "Hotfix.Manager.DynamicSourceManager"),
        Types::Manager<LoaderManager>("LoaderManager", "Hotfix.Manager.LoaderManager"),
        Types::Manager<NetManager>("NetManager", "Hotfix.Manager.NetManager"),
        Types::Manager<PlayerInputManager>("PlayerInputManager",
                                           "Hotfix.Manager.PlayerInputManager"),
        Types::CollectorManager<SceneLoadManager>(
            "SceneLoadManager", "Hotfix.Manager.SceneLoadManager", "Hotfix.SceneLoadAttribute"),
        Types::Manager<TimeManager>("TimeManager", "Hotfix.Manager.TimeManager"),
        Types::CollectorManager<UIPanelManager>("UIPanelManager", "Hotfix.Manager.UIPanelManager",
                                                "Hotfix.UI.UIAttribute"),
        Types::Manager<UIViewManager>("UIViewManager", "Hotfix.Manager.UIViewManager"),
        // The bootstrap and the shared constants.
        Types::Class("HotfixLaunch", "Hotfix.HotfixLaunch"),
        Types::Class("GlobalDefine", "Hotfix.GlobalDefine"),
        Types::Class("SceneLoadAttribute", "Hotfix.SceneLoadAttribute", managerAttribute),
        Types::Class("UIAttribute", "Hotfix.UI.UIAttribute", managerAttribute),
        Types::Class("EventManager", "EventManager"),
        // Views and panels.
        uiView,
        uiPanel,
        Types::Tagged<UI::LoadingPanel>(
            "LoadingPanel", "Hotfix.UI.LoadingPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("LoadingPanel", UI::EUIPanelDepth::Loading, true)}),
        Types::Tagged<UI::DebugInfoPanel>(
            "DebugInfoPanel", "Hotfix.UI.DebugInfoPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("DebugInfo", UI::EUIPanelDepth::Popup)}),
        Types::Tagged<UI::AgreeDialogPanel>(
            "AgreeDialogPanel", "Hotfix.UI.AgreeDialogPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("AgreeDialog", UI::EUIPanelDepth::Banner)}),
        Types::Tagged<UI::TransitionPanel>(
            "TransitionPanel", "Hotfix.UI.TransitionPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("TransitionPanel", UI::EUIPanelDepth::Loading,
                                               true)}),
        Types::Tagged<UI::TutorialPanel>(
            "TutorialPanel", "Hotfix.UI.TutorialPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("Tutorial", UI::EUIPanelDepth::Popup)}),
        Types::Tagged<UI::FastLoginPanel>(
            "FastLoginPanel", "Hotfix.UI.FastLoginPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("FastLogin", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::LogoPanel>(
            "LogoPanel", "Hotfix.UI.LogoPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("Logo", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::ReadHallPanel>(
            "ReadHallPanel", "Hotfix.UI.ReadHallPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("ReadHall", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::BookPanel>(
            "BookPanel", "Hotfix.UI.BookPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::BookPanel::kUrl, UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::ClassStudyPanel>(
            "ClassStudyPanel", "Hotfix.UI.ClassStudyPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("ClassStudy", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::QlqsPanel>(
            "QlqsPanel", "Hotfix.UI.QlqsPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::QlqsPanel::kUrl, UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::ZsyxPanel>(
            "ZsyxPanel", "Hotfix.UI.ZsyxPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("ZSYX", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::RshzPanel>(
            "RshzPanel", "Hotfix.UI.RshzPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("RSHZ", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::CkczPanel>(
            "CkczPanel", "Hotfix.UI.CkczPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("CKCZ", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::JyljPanel>(
            "JyljPanel", "Hotfix.UI.JyljPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("JYLJ", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::KthdPanel>(
            "KthdPanel", "Hotfix.UI.KthdPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("KTHD", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::GyywPanel>(
            "GyywPanel", "Hotfix.UI.GyywPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("GYYW", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::SgjsPanel>(
            "SgjsPanel", "Hotfix.UI.SgjsPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("SGJS", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::CyjxPanel>(
            "CyjxPanel", "Hotfix.UI.CyjxPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("CYJX", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::CyjxPlusPanel>(
            "CyjxPlusPanel", "Hotfix.UI.CyjxPlusPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("CYJXPlus", UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::SettingPanel>(
            "SettingPanel", "Hotfix.UI.SettingPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>("Settings", UI::EUIPanelDepth::Loading)}),
        Types::Tagged<UI::WebPanel>(
            "WebPanel", "Hotfix.UI.WebPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::WebPanel::kUrl, UI::EUIPanelDepth::Banner)}),
        Types::Tagged<UI::WebClosePanel>(
            "WebClosePanel", "Hotfix.UI.WebClosePanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::WebClosePanel::kUrl, UI::EUIPanelDepth::Popup)}),
        // The scene loaders and the sample scenes' panels.
        Types::Class("SceneLoad", "Hotfix.SceneLoad"),
        Types::Tagged<GameSceneLoad>(
            "GameSceneLoad", "Hotfix.GameSceneLoad", nullptr,
            {std::make_shared<SceneLoadAttribute>(GlobalDefine::GAME_SCENE_NAME)}),
        Types::Tagged<SampleSceneLoad>(
            "SampleSceneLoad", "Hotfix.SampleSceneLoad", nullptr,
            {std::make_shared<SceneLoadAttribute>(GlobalDefine::SAMPLE_SCENE_NAME)}),
        Types::Tagged<UI::LoginPanel>(
            "LoginPanel", "Hotfix.UI.LoginPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::LoginPanel::kUrl, UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::MainPanel>(
            "MainPanel", "Hotfix.UI.MainPanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::MainPanel::kUrl, UI::EUIPanelDepth::Default)}),
        Types::Tagged<UI::GamePanel>(
            "GamePanel", "Hotfix.UI.GamePanel", uiPanel,
            {std::make_shared<UI::UIAttribute>(UI::GamePanel::kUrl, UI::EUIPanelDepth::Default)}),
    };
}

}  // namespace

// Returns the same list at every call. It lives until the program's static objects are destroyed,
// so HotfixLaunch::Start can pass its address on without owning anything. Callers see it as const,
// and RemoveDuplicateClasses works on a new list, leaving this one as it was built.
const ClassList& ModuleClasses() {
    // A local static is built at the first call, so the table does not depend on the order in
    // which static objects of different source files are set up. The language runs BuildTable once
    // even when several threads arrive together, and tries again at the next call if it threw. A
    // later run in the same process gets the same rows and the same tag objects.
    static const ClassList table = BuildTable();
    return table;
}

}  // namespace Hotfix
