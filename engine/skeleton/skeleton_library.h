// Skeleton data by asset name, so a skeleton component read from a template (which names its
// skeleton) finds the shared data. The process's library holds data that was added, remembers
// (weakly) data that components were given directly, so copies of them find it too, and asks
// a loader for names it does not have (the first asset system made installs one that reads
// skeleton assets, engine/assets/asset_system.h). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/skeleton/skeleton_data.h"

namespace pelumo {

class SkeletonLibrary {
public:
    using Loader = std::function<std::shared_ptr<const SkeletonData>(const std::string& name)>;

    static SkeletonLibrary& global();

    // Keeps `data` under its name (replacing one of the same name).
    void add(std::shared_ptr<const SkeletonData> data);
    void remove(const std::string& name);
    // Knows `data` under its name while something else keeps it alive.
    void remember(const std::shared_ptr<const SkeletonData>& data);
    void set_loader(Loader loader) { loader_ = std::move(loader); }
    // The data of that name: kept, else remembered, else from the loader; null when none has it.
    std::shared_ptr<const SkeletonData> find(const std::string& name);
    void clear();

private:
    std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>> kept_;
    std::map<std::string, std::weak_ptr<const SkeletonData>, std::less<>> remembered_;
    Loader loader_;
};

}  // namespace pelumo
