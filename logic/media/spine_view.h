// `SpineView`: a trigger view over a skeletal-animation component. It plays, queues and stops
// animations on track 0, sets skins and attachments, and relays the component's notices: every
// completed animation (once per loop of a looping one) calls OnAniEnd then OnPlayEnd, and every
// event key passed calls OnEventTrigger. An object without the component logs
// "null SpineGraphic,check!" once and the view stays a plain trigger view: animation calls do
// nothing.
//
//   auto hand = SpineView::CreateSpineFromTF(handTf, "TipHand");
//   hand->OnPlayEnd = [this](SpineView*) { OnEndHandPlay(); };
//   hand->PlaySpineAnimation("idle3", false);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "logic/media/trigger_view.h"

namespace Hotfix::UI {

class SpineView : public TriggerView {
public:
    // The child at `name` below `target` (a direct path, not a deep search) as a new view;
    // null, with the error "没有找到Spine对象" + name, when there is none.
    static std::unique_ptr<SpineView> CreateSpineFromTF(pelumo::SceneObject* target,
                                                        std::string_view name);

    // Attaches `go` and calls Init.
    explicit SpineView(pelumo::SceneObject* go);
    ~SpineView() override;

    void Init() override;

    void PlaySpineAnimation(const std::string& name, bool loop);
    // Queued on track 0 with no delay: starts when the current animation ends (a looping one at
    // the end of its current loop).
    void AddSpineAnimation(const std::string& name, bool loop);
    // Empties every track at once; the skeleton keeps its last pose.
    void StopAnimation();
    void SetSkin(const std::string& skin);
    // For each index i, the attachment attachmentName[i] of skin `skinName` goes into slot
    // slotName[i]; the arrays are read pairwise up to the shorter one.
    void SetAttachment(const std::string& skinName, const std::vector<std::string>& slotName,
                       const std::vector<std::string>& attachmentName);
    // A disabled component neither animates nor draws.
    void SetSkeletonActive(bool active);
    pelumo::SkeletonGraphic* GetSkeleton() const { return spineGraphic.get(); }

    // The wrapped object's name ("" without one); setting does nothing without one.
    std::string Name() const;
    void SetName(const std::string& name);

    std::function<void(SpineView*, const std::string&)> OnAniEnd;
    std::function<void(SpineView*)> OnPlayEnd;
    std::function<void(const std::string&, const std::string&)> OnEventTrigger;

protected:
    void OnAniComplete(const pelumo::TrackEntry& entry);
    void OnAniEvent(const pelumo::TrackEntry& entry, const pelumo::EventKey& event);

private:
    void Unsubscribe();

    pelumo::Ref<pelumo::SkeletonGraphic> spineGraphic;
    pelumo::Event<const pelumo::TrackEntry&>::ListenerId m_completeId = 0;
    pelumo::Event<const pelumo::TrackEntry&, const pelumo::EventKey&>::ListenerId m_eventId = 0;
};

}  // namespace Hotfix::UI
