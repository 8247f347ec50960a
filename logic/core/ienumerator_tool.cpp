/*
 * Starts routines on the current frame loop and keeps their handles, so that destroying the
 * component can stop them. A routine stopped singly stays in the list until a later start finds it
 * ended and drops it.
 */
#include "logic/core/ienumerator_tool.h"

#include <algorithm>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/component_registry.h"

namespace Tool {

void IEnumeratorTool::Register() {
    pelumo::ComponentRegistry::global().add<IEnumeratorTool>(std::string(kTypeName));
}

void IEnumeratorTool::awake() {
    if (!AwakeAsInstance())
        return;
    object().keep_across_scenes();
}

pelumo::RoutineHandle IEnumeratorTool::StartCoroutine(pelumo::Routine routine) {
    pelumo::FrameLoop* loop = pelumo::FrameLoop::current();
    if (!loop) {
        pelumo::Log::error("IEnumeratorTool: no frame loop runs; the routine is not started");
        return {};
    }
    // Forget the handles of routines that have ended.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const pelumo::RoutineHandle& h) { return !h.running(); }),
                    routines_.end());
    pelumo::RoutineHandle handle = loop->routines().start(std::move(routine));
    // Kept for StopAllCoroutines; the pruning before each start stops the list from growing with
    // every routine ever started.
    routines_.push_back(handle);
    return handle;
}

void IEnumeratorTool::StopCoroutine(pelumo::RoutineHandle handle) {
    handle.stop();
}

void IEnumeratorTool::StopAllCoroutines() {
    for (auto& h : routines_) h.stop();
    routines_.clear();
}

void IEnumeratorTool::on_destroy() {
    // The routines run on the frame loop, not on this component, so they have to be stopped
    // explicitly.
    StopAllCoroutines();
}

}  // namespace Tool
