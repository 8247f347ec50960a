/*
 * Connects the sample scene's buttons when the component starts, looking them up under the parent
 * of its own object. A tap on CountButton raises the count, shows it in Counter and logs it.
 * CoveredButton and HiddenButton log an error when clicked, so a tap that wrongly reaches them
 * shows in the log.
 */
#include "app/sample/sample_scene_controller.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace pelumo::app {

void SampleSceneController::start() {
    SceneObject* canvas = object().parent();
    if (!canvas) return;
    auto* button = canvas->find("CountButton") ? canvas->find("CountButton")->get_component<Button>()
                                               : nullptr;
    SceneObject* counter = canvas->find("Counter");
    if (!button || !counter) {
        Log::error("sample scene: CountButton or Counter is missing");
        return;
    }
    // Counter may be destroyed before a later tap. The listener then still counts and logs but has
    // no text to set.
    Ref<SceneObject> counter_ref = counter->ref();
    // The button may outlive this controller: the listener holds references, not pointers.
    Ref<SampleSceneController> self = ref<SampleSceneController>();
    button->on_click.add_listener([self, counter_ref] {
        SampleSceneController* me = self.get();
        if (!me) return;
        ++me->count_;
        if (auto* o = counter_ref.get()) {
            if (auto* text = o->get_component<Text>()) text->set_text(std::to_string(me->count_));
        }
        Log::info("sample: tapped " + std::to_string(me->count_));
    });
    for (const char* name : {"CoveredButton", "HiddenButton"}) {
        SceneObject* o = canvas->find(name);
        // Either button may be missing from the scene; it is then skipped without a message,
        // unlike CountButton and Counter.
        if (auto* b = o ? o->get_component<Button>() : nullptr) {
            std::string n = name;
            b->on_click.add_listener([n] { Log::error("sample: " + n + " was reached"); });
        }
    }
}

void register_sample_components(ComponentRegistry& registry) {
    registry.add<SampleSceneController>(std::string(SampleSceneController::kTypeName));
}

}  // namespace pelumo::app
