/*
 * Finds the cover's widgets and the hand's target once, then fills the cover from the class's
 * data. A widget that was not found is skipped, so the rest of the cover is still filled in.
 */
#include "logic/study/chapters/qlqs/qlqs_panel.h"

#include "logic/assets/dynamic_source_manager.h"

namespace Hotfix::UI {

void QlqsPanel::GetChild() {
    ChapterPanel::GetChild();
    coverTitle = pelumo::Ref<pelumo::Text>(Find<pelumo::Text>("Cover/Title"));
    coverPic = pelumo::Ref<pelumo::Image>(Find<pelumo::Image>("Cover/Icon"));
    coverCharCount = pelumo::Ref<pelumo::Text>(Find<pelumo::Text>("Cover/CharCount"));
    handPoint = pelumo::Ref<pelumo::SceneObject>(FindObject("HandPoint"));
}

void QlqsPanel::SetCoverActive(const std::string& title, const std::string& charCount,
                               const std::string& icon) {
    SetCoverPartActive();
    if (pelumo::Text* t = coverTitle.get())
        t->set_text(title);
    if (pelumo::Text* t = coverCharCount.get())
        t->set_text(charCount);
    if (pelumo::Image* pic = coverPic.get()) {
        // An empty path skips the asset lookup and hands the image a null sprite.
        auto sprite =
            icon.empty()
                ? nullptr
                : Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(icon);
        pic->set_sprite(sprite, icon);
    }
}

}  // namespace Hotfix::UI
