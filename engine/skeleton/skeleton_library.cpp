/*
 * Resolves a skeleton name through strongly held data, then weakly remembered data, then the
 * loader, whose result is remembered weakly too.
 */
#include "engine/skeleton/skeleton_library.h"

namespace pelumo {

SkeletonLibrary& SkeletonLibrary::global() {
    static SkeletonLibrary library;
    return library;
}

void SkeletonLibrary::add(std::shared_ptr<const SkeletonData> data) {
    if (!data)
        return;
    // Copied first, because `data` is moved from in the next statement.
    const std::string name = data->name();
    kept_[name] = std::move(data);
}

void SkeletonLibrary::remove(const std::string& name) {
    kept_.erase(name);
    remembered_.erase(name);
}

void SkeletonLibrary::remember(const std::shared_ptr<const SkeletonData>& data) {
    if (data && !data->name().empty())
        remembered_[data->name()] = data;
}

std::shared_ptr<const SkeletonData> SkeletonLibrary::find(const std::string& name) {
    if (name.empty())
        return nullptr;
    if (auto it = kept_.find(name); it != kept_.end())
        return it->second;
    if (auto it = remembered_.find(name); it != remembered_.end()) {
        if (auto data = it->second.lock())
            return data;
        // The last owner is gone; drop the stale entry and fall through to the loader.
        remembered_.erase(it);
    }
    if (!loader_)
        return nullptr;
    // A null result is not recorded, so the loader is asked again on the next find.
    auto data = loader_(name);
    remember(data);
    return data;
}

void SkeletonLibrary::clear() {
    kept_.clear();
    remembered_.clear();
    loader_ = nullptr;
}

}  // namespace pelumo
