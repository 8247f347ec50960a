// `ManagerAttribute`: a tag placed on a class in the module's class table (type_info.h). Its
// `value` is the key under which a tag-collecting manager registers the class; subclasses add
// their own fields (the panel tag `UIAttribute`, the scene-loader tag `SceneLoadAttribute`).
#pragma once

#include <string>

namespace Hotfix::Manager {

class ManagerAttribute {
public:
    explicit ManagerAttribute(std::string value) : value(std::move(value)) {}
    virtual ~ManagerAttribute() = default;

    std::string value;
};

}  // namespace Hotfix::Manager
