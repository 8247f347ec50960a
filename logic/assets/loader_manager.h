// `LoaderManager`: the batch loader. Every pending batch of asset operations is polled once per
// frame (Update), from the last batch to the first, so a batch that completes and drops itself
// does not disturb the walk, and a batch added meanwhile is first polled in the next frame.
//
//   LoaderManager::instance()->AddLoaders(handles, [](const OperationHandleList& done) { ... },
//                                         [](float p) { bar->set_size(p); });
#pragma once

#include <memory>
#include <vector>

#include "logic/assets/operation_handle_loader.h"
#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class LoaderManager : public ManagerBase<LoaderManager> {
public:
    LoaderManager() = default;
    void Update() override;

    // `hcb(list)` once every handle is done; `progress` (may be empty) every poll.
    void AddLoaders(const OperationHandleList& list, HotCallback<const OperationHandleList&> hcb,
                    HotCallback<float> progress = {});
    // `hcb(handle)` once it is done.
    void AddLoader(const OperationHandle& handle, HotCallback<const OperationHandle&> hcb,
                   HotCallback<float> progress = {});
    // Polls every pending batch once.
    void UpdateLoaders();

    // The batches not completed yet.
    std::vector<std::shared_ptr<OperationHandleLoader>> containerLoaderList;

private:
    void Remove(const OperationHandleLoader* loader);
};

}  // namespace Hotfix::Manager
