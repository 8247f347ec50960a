/*
 * Polls the handles of a batch for completion and turns their states into a progress value,
 * timings and one final callback. AddAsyncHandles stores the batch and stamps its start; repeated
 * calls to UpdateLoadingHandles then do the rest. Once IsDone is set, further polls return at
 * once.
 */
#include "logic/assets/operation_handle_loader.h"

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"

namespace Hotfix::Manager {

void OperationHandleLoader::AddAsyncHandles(const OperationHandleList& handles,
                                            HotCallback<const OperationHandleList&> hcb,
                                            HotCallback<float> progress) {
    LoadingHandles.insert(LoadingHandles.end(), handles.begin(), handles.end());
    EndCallBack = std::move(hcb);
    ProgressUpdate = std::move(progress);
    const auto now = static_cast<float>(pelumo::Time::realtime());
    // Handles with the same debug name share one entry, so they give one timing line.
    for (const auto& h : handles) debugCostTimeDic[h.debug_name()] = {now, 0.0f};
}

void OperationHandleLoader::UpdateLoadingHandles() {
    if (IsDone)
        return;
    float sum = 0.0f;
    std::size_t doneCount = 0;
    for (std::size_t i = LoadingHandles.size(); i-- > 0;) {
        const OperationHandle& h = LoadingHandles[i];
        if (h.is_done()) {
            sum += 1.0f;
            ++doneCount;
            auto it = debugCostTimeDic.find(h.debug_name());
            // Zero marks a handle not yet seen done; later polls keep the first time recorded.
            if (it != debugCostTimeDic.end() && it->second.second == 0.0f)
                it->second.second = static_cast<float>(pelumo::Time::realtime());
        } else {
            sum += h.download_status().percent();
        }
    }
    if (ProgressUpdate) {
        // Two finished handles, one at 0.5 and one at 0 give 2.5 / 4 = 0.625. An empty batch
        // reports 1, which avoids dividing by zero.
        ProgressUpdate(LoadingHandles.empty() ? 1.0f
                                              : sum / static_cast<float>(LoadingHandles.size()));
    }
    if (doneCount != LoadingHandles.size())
        return;
    for (const auto& [name, times] : debugCostTimeDic) {
        pelumo::Log::info("资源：" + name + "下载耗时：" +
                          std::to_string(times.second - times.first));
    }
    // Set before the callback, so a poll made from inside it cannot run it again.
    IsDone = true;
    if (EndCallBack) {
        // The callback may drop this loader; keep what it needs alive for the call.
        const HotCallback<const OperationHandleList&> end = EndCallBack;
        const OperationHandleList handles = LoadingHandles;
        end(handles);
    }
}

}  // namespace Hotfix::Manager
