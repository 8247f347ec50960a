/*
 * Wraps the engine's scene-object, rectangle and relay calls so that a null target does nothing or
 * gives null. The overloads taking a scene object reset its placement, and those taking a layout
 * rectangle make it fill its anchors.
 */
#include "logic/core/function_expansion.h"

void FunctionExpansion::SetParentAndResetTrans(pelumo::SceneObject* trans,
                                               pelumo::SceneObject* parent) {
    if (!trans)
        return;
    trans->set_parent(parent);
    // Last, so that the placement written here is the one that stands under the new parent.
    ResetTrans(trans);
}

void FunctionExpansion::ResetTrans(pelumo::SceneObject* trans) {
    if (trans)
        trans->rect().reset_placement();
}

void FunctionExpansion::SetParentAndResetTrans(pelumo::RectTransform* trans,
                                               pelumo::SceneObject* parent) {
    if (!trans)
        return;
    trans->object().set_parent(parent);
    // The argument's type picks the fill reset here, not the plain one.
    ResetTrans(trans);
}

void FunctionExpansion::ResetTrans(pelumo::RectTransform* trans) {
    if (trans)
        trans->reset_fill();
}

pelumo::SceneObject* FunctionExpansion::DeepFindChild(const pelumo::SceneObject* trans,
                                                      std::string_view goName) {
    return trans ? trans->deep_find(goName) : nullptr;
}

void FunctionExpansion::AddCall(pelumo::PointerEventRelay* eventTrigger, std::function<void()> call,
                                pelumo::PointerEventType type) {
    if (!eventTrigger)
        return;
    // The listener holds the callable, so whatever `call` captures by reference or pointer must
    // still be alive when the event fires.
    eventTrigger->add_listener(type, [call = std::move(call)](pelumo::PointerEventData&) {
        // Invoking an empty std::function throws, so an empty `call` is added all the same but
        // does nothing when the event comes.
        if (call)
            call();
    });
}

void FunctionExpansion::AddCall(pelumo::PointerEventRelay* eventTrigger,
                                std::function<void(pelumo::PointerEventData&)> call,
                                pelumo::PointerEventType type) {
    if (!eventTrigger)
        return;
    eventTrigger->add_listener(type, std::move(call));
}
