// `FunctionExpansion`: scene-object helpers shared by the views: attach an object under a parent
// with its placement reset, find objects by path or deep search, take a component at a path, and
// add callbacks to a pointer-event relay.
#pragma once

#include <functional>
#include <string_view>

#include "engine/input/pointer_events.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_relay.h"

class FunctionExpansion {
public:
    // Attaches `trans` under `parent` (null: a scene root), then ResetTrans(trans).
    static void SetParentAndResetTrans(pelumo::SceneObject* trans, pelumo::SceneObject* parent);
    // Local position zero, no rotation, scale one.
    static void ResetTrans(pelumo::SceneObject* trans);
    // Attaches the layout rectangle's object under `parent`, then the layout-rectangle reset.
    static void SetParentAndResetTrans(pelumo::RectTransform* trans, pelumo::SceneObject* parent);
    // The plain reset, then both edge offsets zero, so the rectangle fills its anchors.
    static void ResetTrans(pelumo::RectTransform* trans);

    // `goName` as a path below `trans`; if absent, each child in order, depth first; null when
    // nothing matches.
    static pelumo::SceneObject* DeepFindChild(const pelumo::SceneObject* trans,
                                              std::string_view goName);
    // The T of the object at the path `targetName` below `trans` (no deep search), or null when
    // the object or its T is missing.
    template <class T>
    static T* FindTarget(const pelumo::SceneObject* trans, std::string_view targetName) {
        if (!trans)
            return nullptr;
        pelumo::SceneObject* target = trans->find(targetName);
        return target ? target->get_component<T>() : nullptr;
    }

    // Appends an entry for the event kind `type` whose callback calls `call` (the event data is
    // dropped).
    static void AddCall(pelumo::PointerEventRelay* eventTrigger, std::function<void()> call,
                        pelumo::PointerEventType type);
    // The same, passing the event data to `call`.
    static void AddCall(pelumo::PointerEventRelay* eventTrigger,
                        std::function<void(pelumo::PointerEventData&)> call,
                        pelumo::PointerEventType type);
};
