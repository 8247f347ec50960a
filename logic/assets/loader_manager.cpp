/*
 * Queues batches of operations and drives them by polling; adding a batch only stores it, and its
 * result comes from a later UpdateLoaders. Each batch has its own OperationHandleLoader, which
 * stays in containerLoaderList until its end callback removes it. End callbacks run inside the
 * walk and may add or drop batches.
 */
#include "logic/assets/loader_manager.h"

#include <algorithm>

namespace Hotfix::Manager {

void LoaderManager::Update() {
    ManagerBase::Update();
    UpdateLoaders();
}

void LoaderManager::AddLoaders(const OperationHandleList& list,
                               HotCallback<const OperationHandleList&> hcb,
                               HotCallback<float> progress) {
    auto loader = std::make_shared<OperationHandleLoader>();
    // Only an identity for Remove; capturing the shared pointer instead would make the loader own
    // itself through its callback.
    const OperationHandleLoader* key = loader.get();
    loader->AddAsyncHandles(
        list,
        [this, key, hcb = std::move(hcb)](const OperationHandleList& handles) {
            // Removed first, so `hcb` already sees the list without this batch.
            Remove(key);
            if (hcb)
                hcb(handles);
        },
        std::move(progress));
    containerLoaderList.push_back(std::move(loader));
}

void LoaderManager::AddLoader(const OperationHandle& handle,
                              HotCallback<const OperationHandle&> hcb,
                              HotCallback<float> progress) {
    AddLoaders(
        {handle},
        [hcb = std::move(hcb)](const OperationHandleList& handles) {
            if (!handles.empty() && hcb)
                hcb(handles.front());
        },
        std::move(progress));
}

void LoaderManager::UpdateLoaders() {
    for (std::size_t i = containerLoaderList.size(); i-- > 0;) {
        if (i >= containerLoaderList.size())
            continue;  // an end callback dropped more than its own batch
        // This copy keeps the loader alive while it is polled, even after Remove erases the list's
        // own pointer.
        const std::shared_ptr<OperationHandleLoader> loader = containerLoaderList[i];
        loader->UpdateLoadingHandles();
    }
}

void LoaderManager::Remove(const OperationHandleLoader* loader) {
    auto it = std::find_if(containerLoaderList.begin(), containerLoaderList.end(),
                           [loader](const auto& l) { return l.get() == loader; });
    if (it != containerLoaderList.end())
        containerLoaderList.erase(it);
}

}  // namespace Hotfix::Manager
