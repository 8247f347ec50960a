// The tag-collecting managers: `ManagerBaseWithAttr<T, TAttr>` is a manager (ManagerBase<T>) that
// registers every class of the module tagged with a TAttr under the tag's `value`, and creates
// new instances of a registered class by that key. The panel manager collects `UIAttribute`
// (key: the panel's url), the scene-load manager `SceneLoadAttribute` (key: the scene's name).
// The registrations are made during the bootstrap, before the manager's Init, and not changed
// afterwards. Created objects are the caller's: the framework keeps no reference to them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "logic/core/manager_base.h"
#include "logic/core/type_info.h"
#include "logic/core/type_name.h"

namespace Hotfix::Manager {

// One registration: the tag found on the class and the class.
struct AttributeData {
    std::shared_ptr<const ManagerAttribute> attribute;
    Type type;
};

class IAttribute {
public:
    virtual ~IAttribute() = default;
    // Looks at one class of the module and registers it if it carries this manager's tag.
    virtual void CheckType(const Type& type) = 0;
    // The registration for a key (exact, case-sensitive), or null.
    virtual const AttributeData* GetAtrributeData(const std::string& attrValue) const = 0;
    // The constructor arguments used by CreateInstance.
    virtual std::vector<std::string> GetInstanceParams(const AttributeData& data) const = 0;

    // A new instance of the class registered under the key, or null: an unknown key is logged,
    // a class that is not a T2 is not.
    template <class T2>
    std::unique_ptr<T2> CreateInstance(const std::string& attrValue) {
        const AttributeData* data = GetAtrributeData(attrValue);
        if (!data) {
            pelumo::Log::error("没有找到:" + attrValue + " -" + Tool::SimpleTypeName<T2>());
            return nullptr;
        }
        if (!data->type)
            return nullptr;
        std::unique_ptr<HotObject> object = ConstructObject(*data);
        if (auto* typed = dynamic_cast<T2*>(object.get())) {
            object.release();
            return std::unique_ptr<T2>(typed);
        }
        return nullptr;
    }

protected:
    // Constructs `data.type` with GetInstanceParams(data); a failing constructor throws.
    virtual std::unique_ptr<HotObject> ConstructObject(const AttributeData& data) = 0;
};

template <class T, class TAttr>
class ManagerBaseWithAttr : public ManagerBase<T>, public IAttribute {
public:
    const AttributeData* GetAtrributeData(const std::string& attrValue) const override {
        auto it = m_atrributeDataDic.find(attrValue);
        return it == m_atrributeDataDic.end() ? nullptr : &it->second;
    }

    // Reads the TAttr tags declared on the class itself (not those of its bases) and registers
    // the class under the first one's value; a later class with the same key replaces it.
    void CheckType(const Type& type) override {
        if (!type)
            return;
        for (const auto& tag : type->attributes) {
            if (auto attr = std::dynamic_pointer_cast<const TAttr>(tag)) {
                SaveAttribute(attr->value, AttributeData{attr, type});
                return;
            }
        }
    }

    // One argument: the registration's own key.
    std::vector<std::string> GetInstanceParams(const AttributeData& data) const override {
        return {data.attribute->value};
    }

    void SaveAttribute(const std::string& name, AttributeData data) {
        m_atrributeDataDic[name] = std::move(data);
    }

    // Every registration, by key.
    const std::map<std::string, AttributeData>& Registrations() const { return m_atrributeDataDic; }

protected:
    std::unique_ptr<HotObject> ConstructObject(const AttributeData& data) override {
        if (!data.type->construct)
            throw std::runtime_error("class " + data.type->Name + " cannot be created by key");
        return data.type->construct(GetInstanceParams(data));
    }

    std::map<std::string, AttributeData> m_atrributeDataDic;
};

}  // namespace Hotfix::Manager
