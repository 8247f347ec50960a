// `ComponentInstance<T>`: the base of an engine component that must exist once in the running
// app (T is the component class itself). The first copy to wake becomes `instance()`; a later
// copy destroys its own scene object at once when it wakes. The instance reads as null once its
// component has been destroyed, so a new copy may take its place then.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"

namespace Tool {

template <class T>
class ComponentInstance : public pelumo::Component {
public:
    static T* instance() { return s_instance.get(); }

protected:
    // A subclass that overrides awake calls this first and stops when it returns false.
    bool AwakeAsInstance() {
        if (s_instance) {
            object().destroy_immediate();
            return false;
        }
        s_instance = pelumo::Ref<T>(static_cast<T*>(this));
        return true;
    }
    void awake() override { AwakeAsInstance(); }

private:
    static inline pelumo::Ref<T> s_instance;
};

}  // namespace Tool
