/*
 * Fills a class item's icon, title and number from its model, skipping elements whose reference is
 * empty.
 */
#include "logic/hall/class_item_face.h"

#include <string>

#include "logic/assets/dynamic_source_manager.h"

namespace Hotfix::UI {

// "math_03" gives "math"; without "_", find returns npos and substr keeps the whole name.
std::string ClassItemFace::AtlasOf(const std::string& iconPath) {
    return iconPath.substr(0, iconPath.find('_'));
}

void ClassItemFace::Show(const HallClassItemModel& model) const {
    if (pelumo::Image* image = icon.get()) {
        auto sprite = Manager::DynamicSourceManager::instance()->GetSpriteFromAtlas(
            AtlasOf(model.iconPath), model.iconPath);
        // A missing sprite also clears the name, so no old icon remains.
        image->set_sprite(sprite, sprite ? model.iconPath : std::string());
    }
    if (pelumo::Text* t = title.get())
        t->set_text("《" + model.tilteStr + "》");
    if (pelumo::Text* t = number.get())
        t->set_text(std::to_string(model.classindex));
}

std::string ClassItemFace::NumberText() const {
    const pelumo::Text* t = number.get();
    return t ? t->text() : std::string();
}

}  // namespace Hotfix::UI
