// What both class lists show of a class alike: its icon, fetched from the cached atlas named by
// the icon name's text before its first "_", its title between "《" and "》" and its number.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/hall/custom_base_item_model.h"

namespace Hotfix::UI {

// The component of kind T at `path` below `root` as a reference (empty when absent).
template <class T>
pelumo::Ref<T> ComponentAt(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    T* c = o ? o->get_component<T>() : nullptr;
    return c ? c->template ref<T>() : pelumo::Ref<T>();
}
inline pelumo::Ref<pelumo::SceneObject> ObjectAt(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return o ? o->ref() : pelumo::Ref<pelumo::SceneObject>();
}

inline void SetObjectActive(const pelumo::Ref<pelumo::SceneObject>& o, bool on) {
    if (pelumo::SceneObject* go = o.get())
        go->set_active(on);
}

// A click listener on a button, removed when its owner goes (the button may outlive it).
struct ClickListener {
    pelumo::Ref<pelumo::Button> button;
    pelumo::Event<>::ListenerId id = 0;
    void Remove() {
        if (pelumo::Button* b = button.get())
            b->on_click.remove_listener(id);
        button.reset();
    }
};

struct ClassItemFace {
    pelumo::Ref<pelumo::Image> icon;
    pelumo::Ref<pelumo::Text> title;
    pelumo::Ref<pelumo::Text> number;

    // The atlas address of an icon name: its text before the first "_" (the whole name when it
    // has none).
    static std::string AtlasOf(const std::string& iconPath);
    // Sets the icon (none when the atlas or sprite is not cached), the title and the number.
    void Show(const HallClassItemModel& model) const;
    // The number text shown ("" without a number element).
    std::string NumberText() const;
};

}  // namespace Hotfix::UI
