/*
 * Tracks one background load from fetch to activation or failure. The fetching side delivers a
 * template or an error, the scene activates it, and every ending goes through finish(), after
 * which late deliveries are ignored.
 */
#include "engine/scene/scene_load_operation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/template.h"

namespace pelumo {

namespace {
constexpr float kHeldBack = 0.9f;
}

float SceneLoadOperation::progress() const {
    if (done_)
        return failed_ ? 0.0f : 1.0f;
    if (template_)
        return kHeldBack;
    const float fetched = fetch_progress_ ? std::clamp(fetch_progress_(), 0.0f, 1.0f) : 0.0f;
    // Below the held-back mark until the template is really there.
    return std::min(fetched * kHeldBack, std::nextafter(kHeldBack, 0.0f));
}

void SceneLoadOperation::cancel() {
    cancelled_ = true;
    finish();
}

void SceneLoadOperation::fetched(std::shared_ptr<const Template> scene_template,
                                 std::shared_ptr<void> keep) {
    if (done_ || cancelled_)
        return;
    if (!scene_template) {
        fetch_failed("the scene \"" + scene_name_ + "\" has no template");
        return;
    }
    template_ = std::move(scene_template);
    keep_ = std::move(keep);
}

void SceneLoadOperation::fetch_failed(std::string why) {
    if (done_ || cancelled_)
        return;
    error_ = std::move(why);
    failed_ = true;
    Log::error("Scene \"" + scene_name_ + "\" not loaded: " + error_);
    finish();
}

void SceneLoadOperation::activated() {
    finish();
}

void SceneLoadOperation::activation_failed(std::string why) {
    error_ = std::move(why);
    failed_ = true;
    Log::error("Scene \"" + scene_name_ + "\" not activated: " + error_);
    finish();
}

// Drops the template, what was kept alive with it and whatever the progress function captured,
// even if callers hold on to the operation.
void SceneLoadOperation::finish() {
    done_ = true;
    template_.reset();
    keep_.reset();
    fetch_progress_ = nullptr;
}

}  // namespace pelumo
