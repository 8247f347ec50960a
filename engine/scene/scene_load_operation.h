// A scene change made in the background. Something fetches the scene's template (the asset
// system: engine/assets/scene_loads.h) and reports its progress; the operation's progress runs
// from 0 to 0.9 while the template is on the way and stays at 0.9 once it has arrived. The scene
// is activated only when `allow_scene_activation` is set: at the scene's next update the current
// scene's roots that are not kept across scene changes are destroyed and the template's roots
// come in; the progress is then 1 and the operation is done.
//
// A template that does not arrive, or does not build, leaves the current scene as it was: the
// operation is done and failed, with the cause in error(). A cancelled operation never activates.
//
//   auto op = load_scene_async(assets, scene, "Scenes/GameScene");
//   op->set_allow_scene_activation(false);
//   while (op->progress() < 0.9f && !op->is_done()) co_await NextFrame{};
//   op->set_allow_scene_activation(true);
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pelumo {

class Template;

class SceneLoadOperation {
public:
    explicit SceneLoadOperation(std::string scene_name) : scene_name_(std::move(scene_name)) {}
    SceneLoadOperation(const SceneLoadOperation&) = delete;
    SceneLoadOperation& operator=(const SceneLoadOperation&) = delete;

    const std::string& scene_name() const { return scene_name_; }
    // 0..0.9 while fetching, 0.9 while held back, 1 once activated.
    float progress() const;
    bool is_done() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    bool allow_scene_activation() const { return allow_; }
    void set_allow_scene_activation(bool allow) { allow_ = allow; }
    // Gives up the load: it never activates and its template is let go.
    void cancel();
    bool cancelled() const { return cancelled_; }

    // --- the fetching side
    // Reads how far the fetch is, 0..1 (until the template has arrived).
    void set_fetch_progress(std::function<float()> progress) {
        fetch_progress_ = std::move(progress);
    }
    // The template has arrived; `keep` holds whatever must stay alive with it until activation.
    void fetched(std::shared_ptr<const Template> scene_template, std::shared_ptr<void> keep = {});
    void fetch_failed(std::string why);

    // --- the scene's side
    // Whether the scene may activate it now.
    bool ready_to_activate() const { return !done_ && !cancelled_ && template_ && allow_; }
    const Template* scene_template() const { return template_.get(); }
    void activated();
    void activation_failed(std::string why);

private:
    void finish();

    std::string scene_name_;
    std::function<float()> fetch_progress_;
    std::shared_ptr<const Template> template_;
    std::shared_ptr<void> keep_;
    std::string error_;
    bool allow_ = true;
    bool done_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
};

}  // namespace pelumo
