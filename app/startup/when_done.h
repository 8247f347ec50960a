// when_done(handle, then): a routine that waits for an asset-system operation and then calls
// `then(handle)` in the frame it finished. Unlike a completion callback it keeps nothing alive
// through the operation itself, so an operation that never finishes (released, or still running
// when the run ends) leaves nothing behind. `then` should hold weak references only.
#pragma once

#include <utility>

#include "engine/assets/asset_handle.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/runtime/services.h"

namespace pelumo::app {

template <class T, class Then>
Routine wait_then(AssetHandle<T> handle, Then then) {
    co_await WaitFor{handle};
    then(handle);
}

template <class T, class Then>
RoutineHandle when_done(AssetHandle<T> handle, Then then) {
    FrameLoop* loop = Services::get().loop;
    if (!loop) {
        Log::error("no frame loop to wait for " + handle.debug_name() + " in");
        return {};
    }
    return loop->routines().start(wait_then(std::move(handle), std::move(then)));
}

}  // namespace pelumo::app
