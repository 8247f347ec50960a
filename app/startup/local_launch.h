// `LocalLaunch`: the start screen. It asks once for consent (its child "AgreeDialog"), shows the
// logo page ("Logo") with the start button, and on start checks the remote content catalogues,
// updates those that changed with a progress bar and a percent text, and then calls `StartGame`
// exactly once. Before the hand-over the content the logic cannot start without (the class
// table) is brought onto the device and checked. The start button is disabled from the check
// until the hand-over; a failed check, or start content that cannot be loaded, shows a
// one-button dialog ("Retry") with the cause in "Retry/Message" and its button "RetryBtn", which
// checks again. Eleven presses on the logo reveal the log console ("DevConsole").
//
// Elements found by name below the screen: `StartBtn`, `LogoBtn`, `LocalLoadingTF`, `Loading`
// (a slider, 0 to 1), `LoadingPerText`, `RetryBtn`; by path: "Logo", "AgreeDialog", "Retry",
// "Retry/Message".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "engine/assets/asset_types.h"
#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class Button;
class SceneObject;
class Slider;
class Text;
}  // namespace pelumo

class LocalAgreePanel;

class LocalLaunch : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalLaunch";
    // What the start brings onto the device before it hands over.
    static constexpr std::string_view kStartContent = "ClassTable";
    static constexpr std::string_view kCheckFailedText = "检查更新失败，请检查网络后重试";
    static constexpr std::string_view kContentFailedText = "内容加载失败，请检查网络后重试";
    std::string_view type_name() const override { return kTypeName; }

    // Called once when the content is ready (set by `Launch`).
    std::function<void()> StartGame;
    int debugClickCount = 0;

    void OnClickLogo();
    void OnStartLoad();
    void OnLocalStart();
    void CheckUpdate();
    void UpdateLoadingPercent(float v);
    pelumo::Routine TryToDownLoadUpdates(std::vector<std::string> ids);
    void OnPrepareEnd();

    // The percent text for a progress of v: the integer part of v x 100, then "%".
    static std::string PercentText(float v);
    // True from the start of a check until the hand-over (or a failed check).
    bool checking() const { return checking_; }
    bool handed_over() const { return handed_over_; }

protected:
    void start() override;
    void on_destroy() override;

private:
    void OnCheckAnswered(const pelumo::AssetHandle<std::vector<std::string>>& handle);
    void SetStartEnabled(bool on);
    // Brings the start content onto the device, then hands over; on failure shows the dialog.
    void EnsureStartContent();
    void ShowFailure(std::string_view headline, const std::string& cause);
    void ShowAgreeDialog(std::function<void()> after);

    pelumo::Ref<pelumo::Button> StartBtn, LogoBtn, RetryBtn;
    pelumo::Ref<pelumo::SceneObject> LocalLoadingTF, LogoTf, DebugTF, RetryTF, AgreeTF;
    pelumo::Ref<pelumo::Slider> Loading;
    pelumo::Ref<pelumo::Text> LoadingPerText, RetryMessage;
    pelumo::Ref<LocalAgreePanel> AgreeP;

    pelumo::AssetHandle<std::vector<std::string>> check_handle_;
    pelumo::AssetHandle<std::vector<std::string>> update_handle_;
    pelumo::AssetHandle<pelumo::TextAsset> version_handle_;
    pelumo::AssetHandle<> content_handle_;
    pelumo::RoutineHandle check_wait_;
    pelumo::RoutineHandle download_;
    pelumo::RoutineHandle content_wait_;
    bool checking_ = false;
    bool handed_over_ = false;
};
