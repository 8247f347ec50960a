// `GlobalDefine`: the app's shared constants (layer roots, scene names, the reading hall's asset
// label, event ids) and the global UI lock, a plain flag that the reading hall sets while it
// slides between its two views; class selection is ignored while it is set. No counting: one
// unlock releases any number of locks. The flag belongs to the run's `LogicContext`.
#pragma once

namespace Hotfix {

class GlobalDefine {
public:
    static constexpr const char* UI_ROOT_NAME = "UI";
    static constexpr const char* UI_DEFAULT_CANVAS_NAME = "UI/DefaultCanvas";
    static constexpr const char* UI_BANNER_CANVAS_NAME = "UI/BannerCanvas";
    static constexpr const char* UI_LOADING_CANVAS_NAME = "UI/LoadingCanvas";
    static constexpr const char* UI_POPUP_CANVAS_NAME = "UI/PopupCanvas";
    static constexpr const char* SCENE_PATH = "Scenes/";
    static constexpr const char* CLEAR_SCENE_NAME = "ClearScene";
    static constexpr const char* SAMPLE_SCENE_NAME = "SampleScene";
    static constexpr const char* GAME_SCENE_NAME = "GameScene";
    static constexpr const char* CTRL_READHALL = "ReadHall";
    // The logic's build key, shown on the logo panel and written at start-up.
    static constexpr const char* LOGIC_VERSION_KEY = "22_09_06_1002";

    // Event ids of the broadcaster.
    static constexpr int OnDataLoadEnd = 1;
    static constexpr int OnSelectClassByID = 101;
    static constexpr int ClassResDownLoadingProgress = 102;

    static void GlobalUILock();
    static void GlobalUIUnLock();
    static bool CheckGlobalUILock();
};

}  // namespace Hotfix
