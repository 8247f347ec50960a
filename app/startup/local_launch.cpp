/*
 * Takes the start screen from consent through the content check to the hand-over. A press on the
 * start button leads to CheckUpdate; its answer goes to OnCheckAnswered, which either runs the
 * catalogue update or goes straight to EnsureStartContent, and OnPrepareEnd then calls StartGame.
 * Two flags order this: checking_ keeps a second check from starting while one runs, and
 * handed_over_ makes the hand-over final. Waiting callbacks hold the screen by Ref and look it up
 * again before using it. Failures of the check or of the start content end in ShowFailure, which
 * clears checking_ so that the retry button can begin again.
 */
#include "app/startup/local_launch.h"

#include <algorithm>
#include <cmath>

#include "app/startup/launch.h"
#include "app/startup/local_agree_panel.h"
#include "app/startup/local_prefs_help.h"
#include "app/startup/when_done.h"
#include "engine/assets/asset_system.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

using pelumo::Log;
using pelumo::Ref;
using pelumo::SceneObject;

namespace {

// Gives an empty Ref both when no object has the name and when the object lacks the component, so
// callers test just the Ref.
template <class T>
Ref<T> named(const SceneObject& root, std::string_view name) {
    SceneObject* o = root.deep_find(name);
    return Ref<T>(o ? o->get_component<T>() : nullptr);
}

void set_shown(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* p = o.get())
        p->set_active(shown);
}

}  // namespace

// Looks up and wires everything first and calls OnStartLoad last, because that step may show the
// logo or the consent dialog found here.
void LocalLaunch::start() {
    const SceneObject& root = object();
    if (pelumo::Scene* scene = root.scene())
        DebugTF = Ref<SceneObject>(scene->find("DevConsole"));
    set_shown(DebugTF, false);
    LogoTf = Ref<SceneObject>(root.find("Logo"));
    set_shown(LogoTf, false);

    const Ref<LocalLaunch> self = ref<LocalLaunch>();
    // Turns a member function into a listener that does nothing once the screen is gone.
    const auto call = [self](void (LocalLaunch::*op)()) {
        return [self, op] {
            if (LocalLaunch* l = self.get())
                (l->*op)();
        };
    };
    StartBtn = named<pelumo::Button>(root, "StartBtn");
    LogoBtn = named<pelumo::Button>(root, "LogoBtn");
    if (StartBtn)
        StartBtn->on_click.add_listener(call(&LocalLaunch::OnLocalStart));
    if (LogoBtn)
        LogoBtn->on_click.add_listener(call(&LocalLaunch::OnClickLogo));
    LocalLoadingTF = Ref<SceneObject>(root.deep_find("LocalLoadingTF"));
    Loading = named<pelumo::Slider>(root, "Loading");
    LoadingPerText = named<pelumo::Text>(root, "LoadingPerText");
    set_shown(LocalLoadingTF, false);
    // After a failed check the screen offers to check again.
    RetryTF = Ref<SceneObject>(root.find("Retry"));
    RetryBtn = named<pelumo::Button>(root, "RetryBtn");
    if (SceneObject* retry = RetryTF.get()) {
        if (SceneObject* message = retry->find("Message"))
            RetryMessage = Ref<pelumo::Text>(message->get_component<pelumo::Text>());
    }
    // Goes to CheckUpdate directly, without asking for consent again: the retry dialog appears
    // only after a check, and the start button does not begin one before consent is given.
    if (RetryBtn)
        RetryBtn->on_click.add_listener(call(&LocalLaunch::CheckUpdate));
    set_shown(RetryTF, false);

    AgreeTF = Ref<SceneObject>(root.find("AgreeDialog"));
    if (SceneObject* dialog = AgreeTF.get()) {
        AgreeP = Ref<LocalAgreePanel>(dialog->get_component<LocalAgreePanel>());
        if (LocalAgreePanel* panel = AgreeP.get()) {
            // GetChild comes first because Init wires the buttons it finds.
            panel->GetChild();
            panel->Init();
        } else {
            Log::error("检查本地隐私同意界面");
        }
        dialog->set_active(false);
    }
    OnStartLoad();
}

// Each call replaces the panel's OnAgree, so just the latest `after` runs. The dialog is hidden
// before `after` is called.
void LocalLaunch::ShowAgreeDialog(std::function<void()> after) {
    set_shown(AgreeTF, true);
    if (LocalAgreePanel* panel = AgreeP.get()) {
        const Ref<LocalLaunch> self = ref<LocalLaunch>();
        panel->OnAgree = [self, after = std::move(after)] {
            LocalLaunch* l = self.get();
            if (!l)
                return;
            set_shown(l->AgreeTF, false);
            after();
        };
    }
}

// With consent already stored the logo page appears at once; otherwise it stays hidden until the
// user agrees.
void LocalLaunch::OnStartLoad() {
    if (LocalPrefsHelp::IsPrivateConfirm()) {
        set_shown(LogoTf, true);
        return;
    }
    const Ref<LocalLaunch> self = ref<LocalLaunch>();
    ShowAgreeDialog([self] {
        if (LocalLaunch* l = self.get())
            set_shown(l->LogoTf, true);
    });
}

void LocalLaunch::OnLocalStart() {
    Log::info("本地启动");
    if (checking_ || handed_over_) {
        // The button is disabled meanwhile; a call that still arrives starts nothing twice.
        return;
    }
    // Consent is read again here, so a check does not start from this button without it, even if
    // the logo page is already visible.
    if (LocalPrefsHelp::IsPrivateConfirm()) {
        CheckUpdate();
        return;
    }
    const Ref<LocalLaunch> self = ref<LocalLaunch>();
    ShowAgreeDialog([self] {
        if (LocalLaunch* l = self.get())
            l->CheckUpdate();
    });
}

void LocalLaunch::OnClickLogo() {
    ++debugClickCount;
    // The count is raised before the test, so ten presses give 10 > 10, which is false, and the
    // eleventh shows the console.
    if (debugClickCount > 10)
        set_shown(DebugTF, true);
}

void LocalLaunch::SetStartEnabled(bool on) {
    if (pelumo::Button* b = StartBtn.get())
        b->set_interactable(on);
}

void LocalLaunch::CheckUpdate() {
    if (checking_ || handed_over_)
        return;
    // Set before any request is made, so a further press or retry returns at the guard above until
    // ShowFailure or OnPrepareEnd clears it.
    checking_ = true;
    SetStartEnabled(false);
    set_shown(RetryTF, false);
    set_shown(LocalLoadingTF, true);
    UpdateLoadingPercent(0);
    auto* assets = pelumo::Services::get().assets;
    if (!assets) {
        Log::error("LocalLaunch: there is no asset system to check the content with");
        OnCheckAnswered({});
        return;
    }
    check_handle_ = assets->check_for_catalog_updates();
    const Ref<LocalLaunch> self = ref<LocalLaunch>();
    // The wait is kept in a member so that on_destroy can stop it.
    check_wait_ = pelumo::app::when_done(
        check_handle_, [self](const pelumo::AssetHandle<std::vector<std::string>>& h) {
            if (LocalLaunch* l = self.get())
                l->OnCheckAnswered(h);
        });
}

void LocalLaunch::OnCheckAnswered(const pelumo::AssetHandle<std::vector<std::string>>& handle) {
    const auto ids = handle.result();
    // A second handle to the same load, because the parameter is const and release needs one that
    // can be changed.
    pelumo::AssetHandle<std::vector<std::string>> done = handle;
    if (!ids) {
        Log::error("检查更新失败");
        if (!handle.error().empty())
            Log::warn("LocalLaunch: " + handle.error());
        UpdateLoadingPercent(1);
        // Copied before the release, since the dialog still needs the text afterwards.
        const std::string cause = handle.error();
        done.release();
        ShowFailure(kCheckFailedText, cause);
        return;
    }
    // An answer with an empty list means no catalogue changed, so the update is skipped but the
    // start content is still checked.
    if (ids->empty()) {
        Log::error("不需要更新");
        UpdateLoadingPercent(1);
        done.release();
        EnsureStartContent();
        return;
    }
    Log::error("需要更新:" + std::to_string(ids->size()) + "等待更新完成name is：" + ids->front());
    for (const auto& id : *ids) Log::info("Update:" + id);
    // The ids are copied out before the release and then moved into the routine, which owns them
    // while it runs.
    std::vector<std::string> list = *ids;
    done.release();
    if (auto* loop = pelumo::Services::get().loop)
        download_ = loop->routines().start(TryToDownLoadUpdates(std::move(list)));
    else
        Log::error("LocalLaunch: there is no frame loop to run the update in");
}

// Shows the progress once per frame until the update is done. A failed update is logged and does
// not stop the start: EnsureStartContent runs either way and decides whether the screen can hand
// over.
pelumo::Routine LocalLaunch::TryToDownLoadUpdates(std::vector<std::string> ids) {
    update_handle_ = pelumo::Services::get().assets->update_catalogs(std::move(ids));
    while (!update_handle_.is_done()) {
        UpdateLoadingPercent(update_handle_.download_status().percent());
        co_await pelumo::NextFrame{};
    }
    // What the update's completion says, first thing once it is done.
    if (!update_handle_.succeeded()) {
        Log::error("Update Failed!!!");
        if (!update_handle_.error().empty())
            Log::warn("LocalLaunch: " + update_handle_.error());
    }
    Log::error("Update End，Try To Do Next");
    Log::error("status is Downloading Over...");
    if (pelumo::Slider* bar = Loading.get())
        bar->set_value(1.0f);
    Log::info("DownLoad End");
    update_handle_.release();
    EnsureStartContent();
}

// Hands over directly in three cases: no asset system, an address the packs do not know, or
// content already on the device. Otherwise it downloads first and hands over only if that
// succeeds.
void LocalLaunch::EnsureStartContent() {
    auto* assets = pelumo::Services::get().assets;
    // Without a pack that knows the content there is nothing to check here; the logic reports
    // what it cannot find.
    if (!assets || !assets->has_address(std::string(kStartContent)) ||
        assets->is_on_device(std::string(kStartContent))) {
        OnPrepareEnd();
        return;
    }
    content_handle_ = assets->download_dependencies(std::string(kStartContent));
    const Ref<LocalLaunch> self = ref<LocalLaunch>();
    content_wait_ = pelumo::app::when_done(content_handle_, [self](const pelumo::AssetHandle<>& h) {
        LocalLaunch* l = self.get();
        if (!l)
            return;
        pelumo::AssetHandle<> done = h;
        // Result and cause are read before the release, and both are used after it.
        const bool ok = h.succeeded();
        const std::string cause = h.error();
        done.release();
        if (ok) {
            l->OnPrepareEnd();
            return;
        }
        Log::error("LocalLaunch: the content the start needs did not load: " + cause);
        l->ShowFailure(kContentFailedText, cause);
    });
}

void LocalLaunch::ShowFailure(std::string_view headline, const std::string& cause) {
    // Cleared so that the retry button's CheckUpdate passes its guard. The start button stays
    // disabled, leaving the retry as the way on.
    checking_ = false;
    if (pelumo::Text* text = RetryMessage.get()) {
        std::string message(headline);
        if (!cause.empty())
            message += "\n" + cause;
        text->set_text(message);
    }
    set_shown(RetryTF, true);
}

void LocalLaunch::OnPrepareEnd() {
    if (handed_over_)
        return;
    // Set before StartGame is called, so a call that comes back here during the hand-over returns
    // at once and StartGame does not run twice.
    handed_over_ = true;
    checking_ = false;
    if (auto* assets = pelumo::Services::get().assets) {
        version_handle_ = assets->load_asset<pelumo::TextAsset>("Version");
        // The version text is just logged. The hand-over does not wait for it, and the callback
        // captures nothing of the screen.
        pelumo::app::when_done(
            version_handle_, [](const pelumo::AssetHandle<pelumo::TextAsset>& h) {
                if (auto text = h.result())
                    Log::error("xx:" + std::string(text->text()));
                else
                    Log::warn("LocalLaunch: the text asset Version did not load: " + h.error());
            });
    }
    Log::warn("加载热更代码");
    if (StartGame) {
        // Called through a copy, so the callback outlives the member if starting the game removes
        // this screen.
        auto start_game = StartGame;
        start_game();
    }
}

std::string LocalLaunch::PercentText(float v) {
    // Multiplied in single precision, as the bar's value is kept, then truncated toward zero.
    const float scaled = v * 100.0f;
    // For example 0.456 gives 45% and 0.999 gives 99%, so 100% appears only when the product
    // reaches 100. Infinity and NaN give 0%, and the clamp keeps the value within a 32-bit long
    // before the cast.
    const long whole =
        std::isfinite(scaled) ? static_cast<long>(std::trunc(std::clamp(scaled, -1e9f, 1e9f))) : 0;
    return std::to_string(whole) + "%";
}

void LocalLaunch::UpdateLoadingPercent(float v) {
    pelumo::Slider* bar = Loading.get();
    pelumo::Text* text = LoadingPerText.get();
    // Bar and text change together or not at all, so they cannot show different values from here.
    if (!bar || !text)
        return;
    bar->set_value(v);
    text->set_text(PercentText(v));
}

// The waits and the update routine are stopped before the handles they watch are released.
void LocalLaunch::on_destroy() {
    check_wait_.stop();
    download_.stop();
    content_wait_.stop();
    check_handle_.release();
    update_handle_.release();
    content_handle_.release();
}
