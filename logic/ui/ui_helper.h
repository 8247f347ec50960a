// `UIHelper`: the front door the rest of the logic uses for screens: show a panel by its class,
// show a message dialog (one button or two), reach the top panel, and start and end the screen
// transition. Every user-facing failure goes through ShowDialogOnlyConfirm with an empty title.
//
//   UIHelper::ShowDialogOnlyConfirm("", "请先学习上一个章节", nullptr);
#pragma once

#include <any>
#include <string>

#include "logic/core/hot_callback.h"
#include "logic/ui/dialog_view.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::UI {

class UIHelper {
public:
    static constexpr const char* kDialogAddress = "DialogView";
    static constexpr const char* kTransitionUrl = "TransitionPanel";

    template <class T>
    static void ShowPanel(HotCallback<T*> callback = {}, std::any data = {}) {
        Manager::UIPanelManager::instance()->ShowPanel<T>(std::move(callback), std::move(data));
    }

    static void ShowDialogOnlyConfirm(const std::string& title, const std::string& content,
                                      HotCallback<> confirmCallback);
    static void ShowDialogConfirmAndCancel(const std::string& title, const std::string& content,
                                           HotCallback<> confirmCallback);
    // A new dialog from the template "DialogView" (loaded uncached); nothing is shown when the
    // template does not load.
    static void ShowDialog(DialogType type, const std::string& title, const std::string& content,
                           HotCallback<> confirmCallback);

    static UIPanel* GetTopPanel();
    // Closes the transition curtain; `callback` once the screen is covered. Without a loaded
    // curtain the callback is dropped (logged).
    static void TransStart(HotCallback<> callback);
    // Opens the curtain when it is showing, else calls `callback` at once.
    static void TryEndTrans(HotCallback<> callback);
};

}  // namespace Hotfix::UI
