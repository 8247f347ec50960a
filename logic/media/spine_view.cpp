/*
 * Connects a skeleton component to owner callbacks. Init finds the component and subscribes to its
 * two notices; each notice comes back through a weak link to OnAniComplete or OnAniEvent, which
 * call the owner's handlers. The playback and skin methods go through spineGraphic and do nothing
 * while that link is empty. Init and the destructor share Unsubscribe, so listeners are taken off
 * in one place.
 */
#include "logic/media/spine_view.h"

#include <algorithm>

#include "engine/core/log.h"

namespace Hotfix::UI {

// A null target is treated like a missing child. A child that lacks the skeleton component still
// yields a view, so a non-null result does not prove that animations will play.
std::unique_ptr<SpineView> SpineView::CreateSpineFromTF(pelumo::SceneObject* target,
                                                        std::string_view name) {
    pelumo::SceneObject* child = target ? target->find(name) : nullptr;
    if (!child) {
        pelumo::Log::error("没有找到Spine对象" + std::string(name));
        return nullptr;
    }
    return std::make_unique<SpineView>(child);
}

// The base constructor used here does not call Init, so it runs once. During construction the call
// resolves to SpineView::Init, even if a derived class overrides it.
SpineView::SpineView(pelumo::SceneObject* go) : TriggerView(go) {
    Init();
}

SpineView::~SpineView() {
    Unsubscribe();
}

void SpineView::Init() {
    TriggerView::Init();
    // Makes a repeated Init harmless: without it the old listeners would stay and every notice
    // would arrive twice. It also leaves spineGraphic empty if the component is no longer found.
    Unsubscribe();
    pelumo::SceneObject* go = sceneObject();
    auto* graphic = go ? go->get_component<pelumo::SkeletonGraphic>() : nullptr;
    if (!graphic) {
        pelumo::Log::error("null SpineGraphic,check!");
        return;
    }
    spineGraphic = pelumo::Ref<pelumo::SkeletonGraphic>(graphic);
    // The notices are delivered from a copy of the listener list, so a handler may outlive the
    // view by one delivery: each one checks the view's link first.
    auto self = SelfRef(this);
    m_completeId = graphic->on_complete.add_listener([self](const pelumo::TrackEntry& entry) {
        if (TriggerView* view = self.get())
            static_cast<SpineView*>(view)->OnAniComplete(entry);
    });
    m_eventId = graphic->on_event.add_listener(
        [self](const pelumo::TrackEntry& entry, const pelumo::EventKey& event) {
            if (TriggerView* view = self.get())
                static_cast<SpineView*>(view)->OnAniEvent(entry, event);
        });
}

// The ids mean something only together with the component they came from, so they are used only
// while the link is live. Resetting the link turns a second call into a no-op.
void SpineView::Unsubscribe() {
    if (pelumo::SkeletonGraphic* g = spineGraphic.get()) {
        g->on_complete.remove_listener(m_completeId);
        g->on_event.remove_listener(m_eventId);
    }
    spineGraphic.reset();
}

void SpineView::PlaySpineAnimation(const std::string& name, bool loop) {
    if (auto* g = spineGraphic.get())
        g->set_animation(0, name, loop);
}

void SpineView::AddSpineAnimation(const std::string& name, bool loop) {
    if (auto* g = spineGraphic.get())
        g->add_animation(0, name, loop, 0);
}

void SpineView::StopAnimation() {
    if (auto* g = spineGraphic.get())
        g->clear_tracks();
}

void SpineView::SetSkin(const std::string& skin) {
    if (auto* g = spineGraphic.get())
        g->set_skin(skin);
}

void SpineView::SetAttachment(const std::string& skinName, const std::vector<std::string>& slotName,
                              const std::vector<std::string>& attachmentName) {
    auto* g = spineGraphic.get();
    if (!g)
        return;
    const std::size_t n = std::min(slotName.size(), attachmentName.size());
    for (std::size_t i = 0; i < n; ++i)
        g->set_attachment_from_skin(skinName, slotName[i], attachmentName[i]);
}

void SpineView::SetSkeletonActive(bool active) {
    if (auto* g = spineGraphic.get())
        g->set_enabled(active);
}

std::string SpineView::Name() const {
    pelumo::SceneObject* go = sceneObject();
    return go ? go->name() : std::string();
}

void SpineView::SetName(const std::string& name) {
    if (pelumo::SceneObject* go = sceneObject())
        go->set_name(name);
}

void SpineView::OnAniComplete(const pelumo::TrackEntry& entry) {
    // Handlers may replace themselves or let go of this view: each runs from a copy, and
    // OnPlayEnd only while the view is still there.
    auto self = SelfRef(this);
    // Copied before any handler runs, so the name stays valid whatever the handler does to the
    // animation.
    const std::string name = entry.animation_name();
    if (auto aniEnd = OnAniEnd)
        aniEnd(this, name);
    if (!self.get())
        return;
    // Read only after OnAniEnd has returned, so an OnPlayEnd assigned in that handler already runs
    // for this same completion.
    if (auto playEnd = OnPlayEnd)
        playEnd(this);
}

// The handler gets the animation name first, then the event name. Nothing touches the view after
// the call, so no link check is needed here.
void SpineView::OnAniEvent(const pelumo::TrackEntry& entry, const pelumo::EventKey& event) {
    if (auto trigger = OnEventTrigger)
        trigger(entry.animation_name(), event.name());
}

}  // namespace Hotfix::UI
