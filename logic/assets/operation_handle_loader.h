// `OperationHandleLoader`: one batch of asset-system operations watched by polling. Each poll sums
// the progress of the batch (1 for a finished handle, its download fraction for one still
// running), reports sum / count, and once every handle is done logs how long each took and hands
// the whole list to the end callback, exactly once.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "logic/core/hot_callback.h"

namespace Hotfix::Manager {

using OperationHandle = pelumo::AssetHandle<>;
using OperationHandleList = std::vector<OperationHandle>;

class OperationHandleLoader {
public:
    std::string LoaderKey;  // not used
    HotCallback<float> ProgressUpdate;
    HotCallback<const OperationHandleList&> EndCallBack;
    OperationHandleList LoadingHandles;
    // Debug name -> (real time when added, real time when first seen done; 0 until then).
    std::map<std::string, std::pair<float, float>> debugCostTimeDic;
    bool IsDone = false;

    // Appends `handles`; `hcb` and `progress` replace the earlier callbacks.
    void AddAsyncHandles(const OperationHandleList& handles,
                         HotCallback<const OperationHandleList&> hcb, HotCallback<float> progress);
    // One poll; nothing once the batch has completed.
    void UpdateLoadingHandles();
    void Clear() { LoadingHandles.clear(); }
};

}  // namespace Hotfix::Manager
