/*
 * Binds one list item object to a class model and keeps its download figures moving between binds.
 * CollectViews has to run first, because it fills the element references that the binding and the
 * handlers read, and registers for taps and progress. UpdateByItemIndex then paints a model and
 * stores its ClassID; that stored ID is what a tap broadcasts and what incoming progress is
 * matched against. Clear and the destructor undo the registrations.
 */
#include "logic/hall/hall_class_item_view.h"

#include <algorithm>

#include "engine/core/log.h"
#include "logic/core/event_manager.h"
#include "logic/core/global_define.h"

namespace Hotfix::UI {

namespace {

// Adding and removing both build their callback here, so the two calls name the same object and
// method.
Callback<int, float> ProgressHandler(HallClassItemView* view) {
    return Callback<int, float>(view, &HallClassItemView::OnUpdateProgress);
}

}  // namespace

HallClassItemView::~HallClassItemView() {
    Clear();
    // The click handler captures this, and the button is only referenced, so the handler must not
    // stay on it once the view is gone.
    m_click.Remove();
}

void HallClassItemView::CollectViews(pelumo::SceneObject* root) {
    constexpr const char* kRoot = "AniRoot/skroot/root/";
    const std::string base = kRoot;
    titlePic = ComponentAt<pelumo::Text>(root, base + "story_title/Title");
    iconPic = ComponentAt<pelumo::Image>(root, base + "story_pic/TitlePic");
    indexText = ComponentAt<pelumo::Text>(root, base + "story_number/IndexBg/IndexText");
    titleBtn = ComponentAt<pelumo::Button>(root, base + "story_pic/ClassBtn");
    bSelectedTf = ObjectAt(root, "Select");
    statusTf = ObjectAt(root, base + "story_title/Status");
    DownloadingProgress = ComponentAt<pelumo::Image>(statusTf.get(), "DownLoading/progress");
    Pvalue = ComponentAt<pelumo::Text>(statusTf.get(), "DownLoading/percent");
    SparkTf = ObjectAt(root, base + "Spark");
    if (pelumo::Button* b = titleBtn.get())
        m_click = {titleBtn, b->on_click.add_listener([this] { OnTitleBtnClick(); })};
    SetObjectActive(bSelectedTf, false);
    SetObjectActive(SparkTf, false);
    SpineRoot = SpineView::CreateSpineFromTF(root, "AniRoot");
    // The flag keeps a repeated CollectViews from registering for progress twice; Clear resets it.
    if (!m_listening) {
        EventManager::AddListener<int, float>(GlobalDefine::ClassResDownLoadingProgress,
                                              ProgressHandler(this));
        m_listening = true;
    }
}

// The download state is tested before the study state: a locked class that is not on the device
// shows "Wait", and "Lock" appears only once its content is Ready.
std::string HallClassItemView::StatusKey(const Data::ReadClassInfo& record) {
    if (record.ResStatus == Data::ResStatus::Ready)
        return record.StudyStatus == Data::StudyStatus::Locked ? "Lock" : "";
    if (record.ResStatus == Data::ResStatus::NotOnDevice)
        return "Wait";
    return "DownLoading";
}

void HallClassItemView::UpdateByItemIndex(const std::shared_ptr<CustomBaseItemModel>& model) {
    auto item = std::dynamic_pointer_cast<HallClassItemModel>(model);
    if (!item)
        return;
    ClassItemFace{iconPic, titlePic, indexText}.Show(*item);
    if (SpineRoot) {
        if (item->btip) {
            SpineRoot->PlaySpineAnimation("highlight", false);
        } else {
            SpineRoot->StopAnimation();
            SpineRoot->PlaySpineAnimation("stop_without highlight", true);
        }
    }
    SetObjectActive(SparkTf, item->btip);
    SetObjectActive(bSelectedTf, item->bselect);
    // Item objects are reused, so a group hidden for an earlier class has to be shown again before
    // the key is looked at.
    SetObjectActive(statusTf, true);
    if (item->ClassData) {
        const std::string key = StatusKey(*item->ClassData);
        if (key.empty())
            SetObjectActive(statusTf, false);
        else
            ShowStatus(key);
        ClassID = item->ClassData->ClassID;
    }
}

void HallClassItemView::ShowStatus(const std::string& key) {
    pelumo::SceneObject* group = statusTf.get();
    if (!group)
        return;
    // Children are matched by name, so the names in the item template must equal the strings
    // StatusKey returns.
    for (const auto& child : group->children()) child->set_active(child->name() == key);
}

void HallClassItemView::OnTitleBtnClick() {
    if (GlobalDefine::CheckGlobalUILock()) {
        pelumo::Log::info("全局锁住了");
        return;
    }
    pelumo::Log::info("点击了index:" + ClassItemFace{{}, {}, indexText}.NumberText());
    EventManager::Broadcast<int>(GlobalDefine::OnSelectClassByID, ClassID);
}

void HallClassItemView::OnUpdateProgress(int classid, float progress) {
    // The broadcast reaches every listening item view, whichever class it shows.
    if (classid != ClassID)
        return;
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (pelumo::Image* fill = DownloadingProgress.get())
        fill->set_fill_amount(p);
    // The cast drops the fraction: a progress of 0.456 fills the bar to 0.456 and reads "45%".
    if (pelumo::Text* t = Pvalue.get())
        t->set_text(std::to_string(static_cast<int>(progress * 100.0f)) + "%");
}

void HallClassItemView::Clear() {
    if (!m_listening)
        return;
    m_listening = false;
    EventManager::RemoveListener<int, float>(GlobalDefine::ClassResDownLoadingProgress,
                                             ProgressHandler(this));
}

}  // namespace Hotfix::UI
