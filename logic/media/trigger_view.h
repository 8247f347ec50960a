// `TriggerView`: a view that forwards pointer events of its scene object to one action. Every
// kind registered with AddTriggerEvent calls the action set last; the relay component is added
// to the object when it has none. The relay's entries hold only a weak link to the view, so a view
// that goes first leaves no dangling handler behind.
//
//   TriggerView start(button);
//   start.AddTriggerEvent(pelumo::PointerEventType::Down, [this](TriggerView* v) { OnStart(v); });
#pragma once

#include <functional>
#include <memory>

#include "engine/input/pointer_events.h"
#include "logic/ui/ui_view.h"

namespace Hotfix::UI {

class TriggerView : public UIView {
public:
    using TriggerAction = std::function<void(TriggerView*)>;

    // Attaches `go`; Init is not called (the transform constructor does call it).
    explicit TriggerView(pelumo::SceneObject* go);
    // Attaches `go` and, when `callInit` is set, calls Init (the view of a transform).
    TriggerView(pelumo::SceneObject* go, bool callInit);
    ~TriggerView() override;

    // Adds an entry of `type` to the object's pointer-event relay and makes `action` the one
    // action of the view (replacing any earlier one).
    void AddTriggerEvent(pelumo::PointerEventType type, TriggerAction action);
    // Removes every entry of the relay (when there is one) and the action.
    void ClearAllTriggers();

    TriggerAction triggerAction;

protected:
    // Logs the object's name followed by "onTriggeer", then calls the action.
    void onTrigger(pelumo::PointerEventData& data);
};

}  // namespace Hotfix::UI
