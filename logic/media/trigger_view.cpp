/*
 * Routes pointer events from a relay component on the scene object to one stored action, passing
 * through onTrigger, which logs before it calls.
 */
#include "logic/media/trigger_view.h"

#include "engine/core/log.h"
#include "engine/ui/pointer_relay.h"

namespace Hotfix::UI {

TriggerView::TriggerView(pelumo::SceneObject* go) : UIView(go) {}

TriggerView::TriggerView(pelumo::SceneObject* go, bool callInit) : UIView(go) {
    if (callInit)
        Init();
}

TriggerView::~TriggerView() = default;

// Each call adds a relay entry but overwrites the shared action: Down registered with A and then
// Up with B makes both call B. The action is stored even when there is no object to listen on.
void TriggerView::AddTriggerEvent(pelumo::PointerEventType type, TriggerAction action) {
    triggerAction = std::move(action);
    pelumo::SceneObject* go = sceneObject();
    if (!go)
        return;
    auto* relay = go->get_or_add_component<pelumo::PointerEventRelay>();
    auto self = SelfRef(this);
    relay->add_listener(type, [self](pelumo::PointerEventData& data) {
        if (TriggerView* view = self.get())
            view->onTrigger(data);
    });
}

void TriggerView::ClearAllTriggers() {
    pelumo::SceneObject* go = sceneObject();
    auto* relay = go ? go->get_component<pelumo::PointerEventRelay>() : nullptr;
    if (!relay)
        return;
    // Empties the whole relay, including entries that other code added to the same object.
    relay->clear();
    triggerAction = nullptr;
}

void TriggerView::onTrigger(pelumo::PointerEventData&) {
    pelumo::SceneObject* go = sceneObject();
    pelumo::Log::info((go ? go->name() : std::string()) + "onTriggeer");
    if (triggerAction)
        triggerAction(this);
}

}  // namespace Hotfix::UI
