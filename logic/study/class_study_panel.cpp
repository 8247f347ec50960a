/*
 * Shows a class's title and its chapter icons, and passes clicks on them to the owner. GetChild
 * finds the scene objects and must run before Init, which hides both layouts and binds the return
 * button. SetLayOutByData draws the icons and binds their clicks; RefreshData later redraws them
 * through the same DrawIcons and leaves the clicks as they are. Scene objects that are not found
 * are skipped.
 */
#include "logic/study/class_study_panel.h"

#include "engine/core/log.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/data/chapter_kinds.h"
#include "logic/media/trigger_view.h"

namespace Hotfix::UI {

namespace {

template <class T>
pelumo::Ref<T> Component(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

void Activate(pelumo::SceneObject* o, bool on) {
    if (o)
        o->set_active(on);
}

// The sprite `name` of the chapter-icon atlas, from the loaded content.
std::shared_ptr<pelumo::Sprite> IconSprite(const std::string& name) {
    // A cached atlas is asked directly; otherwise the asset system is searched under the atlas
    // name, a colon and the sprite name. With no asset system the result is null.
    auto* dsm = Manager::DynamicSourceManager::instance();
    if (dsm->CachedHandles.count(ClassStudyPanel::kIconAtlas))
        return dsm->GetSpriteFromAtlas(ClassStudyPanel::kIconAtlas, name);
    pelumo::AssetSystem* assets = Manager::DynamicSourceManager::Assets();
    return assets ? assets->find_sprite(std::string(ClassStudyPanel::kIconAtlas) + ":" + name)
                  : nullptr;
}

}  // namespace

ClassStudyPanel::ClassStudyPanel(std::string url) : UIPanel(std::move(url)) {}
ClassStudyPanel::~ClassStudyPanel() = default;

void ClassStudyPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    Icon = Component<pelumo::Image>(root, "Title/Icon");
    Title = Component<pelumo::Text>(root, "Title/TitleText");
    Des = Component<pelumo::Text>(root, "Title/Des");
    LayOut1Tf = pelumo::Ref<pelumo::SceneObject>(root ? root->find("Layout1") : nullptr);
    LayOut2Tf = pelumo::Ref<pelumo::SceneObject>(root ? root->find("Layout2") : nullptr);
    ReturnBtn = Component<pelumo::Button>(root, "Return");
}

void ClassStudyPanel::Init() {
    UIPanel::Init();
    Activate(LayOut1Tf.get(), false);
    Activate(LayOut2Tf.get(), false);
    if (pelumo::Button* b = ReturnBtn.get()) {
        auto self = SelfRef(this);
        // Keeps a repeated Init from leaving two listeners, which would run the return action
        // twice.
        b->on_click.remove_all_listeners();
        b->on_click.add_listener([self] {
            if (ClassStudyPanel* p = self.get())
                p->ClickReturnBtn();
        });
    }
}

void ClassStudyPanel::UpdateTitle(const std::string& picPath, const std::string& title,
                                  const std::string& desStr) {
    if (pelumo::Image* image = Icon.get()) {
        auto sprite =
            Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(picPath);
        // A cover that is not in the cache gives a null sprite with an empty name, so the previous
        // class's picture does not stay under the new title.
        image->set_sprite(sprite, sprite ? picPath : std::string());
    }
    if (pelumo::Text* t = Title.get())
        t->set_text("《" + title + "》");
    if (pelumo::Text* t = Des.get())
        t->set_text(desStr);
}

// The count picks the layout: 5 chapters use Layout2, 4 use Layout1. Any other count is logged and
// returns null, with both layouts left as they were. The return button comes back before that
// test, since ClickReturnBtn hides it, and so the child can still leave when no icons are drawn.
pelumo::SceneObject* ClassStudyPanel::DrawIcons(const std::vector<Data::ChapterRecord_Net>& infos) {
    if (pelumo::Button* b = ReturnBtn.get())
        b->object().set_active(true);
    pelumo::SceneObject* layout = nullptr;
    if (infos.size() == 5) {
        Activate(LayOut2Tf.get(), true);
        Activate(LayOut1Tf.get(), false);
        layout = LayOut2Tf.get();
    } else if (infos.size() == 4) {
        Activate(LayOut1Tf.get(), true);
        Activate(LayOut2Tf.get(), false);
        layout = LayOut1Tf.get();
    } else {
        pelumo::Log::error("课程章节数量不对，检查");
        return nullptr;
    }
    if (!layout)
        return nullptr;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const auto& info = infos[i];
        UpdateClassIconInfo(layout->find("Class_" + std::to_string(i + 1)),
                            GetChSpriteNameByType(info.ChType), info.StarNum, info.Status);
    }
    return layout;
}

void ClassStudyPanel::SetLayOutByData(const std::vector<Data::ChapterRecord_Net>& infos,
                                      HotCallback<int> OnClickChapter) {
    pelumo::SceneObject* layout = DrawIcons(infos);
    if (!layout)
        return;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        pelumo::SceneObject* icon = layout->find("Class_" + std::to_string(i + 1));
        pelumo::Button* button = icon ? icon->get_component<pelumo::Button>() : nullptr;
        if (!button)
            continue;
        // Old listeners go first, so that calling this again does not report one click twice.
        button->on_click.remove_all_listeners();
        // Object names count from 1 but chapters from 0: a click on "Class_1" reports 0.
        const int index = static_cast<int>(i);
        button->on_click.add_listener([OnClickChapter, index] {
            if (OnClickChapter)
                OnClickChapter(index);
        });
    }
}

// The chapter count should be the same as in the last SetLayOutByData, because only the layout
// chosen there had its buttons bound.
void ClassStudyPanel::RefreshData(const std::vector<Data::ChapterRecord_Net>& infos) {
    DrawIcons(infos);
}

std::string ClassStudyPanel::GetChSpriteNameByType(int chType) {
    if (const Data::ChapterKind* kind = Data::FindChapterKind(chType))
        return std::string(kind->iconSprite);
    pelumo::Log::error("错误的章节类型" + std::to_string(chType));
    return "";
}

// A locked chapter uses the sprite name with "_Gray" added; an empty name or a missing sprite
// leaves the picture unchanged. The "Status" marker shows for Unlocked alone, not for locked or
// completed chapters. With startNum 2, Star_1 and Star_2 are on and Star_3 is off.
void ClassStudyPanel::UpdateClassIconInfo(pelumo::SceneObject* classTf,
                                          const std::string& chtypeName, int startNum, int status) {
    if (!classTf)
        return;
    if (auto* image = classTf->get_component<pelumo::Image>()) {
        const std::string name =
            status == Data::ChapterStatus::Locked ? chtypeName + "_Gray" : chtypeName;
        if (auto sprite = chtypeName.empty() ? nullptr : IconSprite(name))
            image->set_sprite(sprite, name);
    }
    Activate(classTf->find("Status"), status == Data::ChapterStatus::Unlocked);
    for (int k = 1; k <= 3; ++k)
        Activate(classTf->find("Star_" + std::to_string(k)), k <= startNum);
}

// Hiding the button first stops a second click while the return is under way; DrawIcons shows it
// again.
void ClassStudyPanel::ClickReturnBtn() {
    if (pelumo::Button* b = ReturnBtn.get())
        b->object().set_active(false);
    if (returnAction) {
        // Called through a copy, because the action can lead to this panel being destroyed, and
        // the member with it, while the call is still running.
        HotCallback<> action = returnAction;
        action();
    }
}

}  // namespace Hotfix::UI
