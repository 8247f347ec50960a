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

// The view behind a link, or null once it is gone. The link is not held while the view is used,
// so a handler may let go of the view and the link expires at once.
template <class V>
V* Live(const std::weak_ptr<V*>& link) {
    const std::shared_ptr<V*> held = link.lock();
    return held ? *held : nullptr;
}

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
    // A link that expires with the view, for handlers held by components of the scene object.
    std::weak_ptr<TriggerView*> SelfLink() const { return m_self; }

private:
    // Expires with the view; the relay's handlers check it before reaching the view.
    std::shared_ptr<TriggerView*> m_self = std::make_shared<TriggerView*>(this);
};

}  // namespace Hotfix::UI
