/*
 * Runs the curtain as two animations, a closing and an opening, each with its own stored callback.
 * StartClose stores its callback, draws a curtain into randNum and plays it; the end of the
 * animation comes back through the curtain's OnAniEnd handler, which picks CloseEnd or OpenEnd by
 * animation name. StartOpen reads the same randNum, so it has to follow the closing it belongs to.
 * Sounds take a side path from animation events to playUISound.
 */
#include "logic/ui/transition_panel.h"

#include "engine/core/log.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::UI {

namespace {

void SetObjectActive(const pelumo::Ref<pelumo::SceneObject>& o, bool on) {
    if (pelumo::SceneObject* go = o.get())
        go->set_active(on);
}

// The curtain's sounds go to the audio service's interface-sound channel, cached.
void PlayCachedUISound(const std::string& name) {
    Hotfix::Manager::AudioManager::instance()->PlayUISound(name, true);
}

// A null root gives an empty reference, and SetObjectActive later skips empty ones.
pelumo::Ref<pelumo::SceneObject> Child(pelumo::SceneObject* root, std::string_view path) {
    return pelumo::Ref<pelumo::SceneObject>(root ? root->find(path) : nullptr);
}

}  // namespace

TransitionPanel::TransitionPanel(std::string url)
    : UIPanel(std::move(url)), playUISound(&PlayCachedUISound) {}

TransitionPanel::~TransitionPanel() = default;

void TransitionPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    blackBG = Child(root, "Black");
    Loading1 = Child(root, "Loading1");
    Loading2 = Child(root, "Loading2");
    m_trans1 = SpineView::CreateSpineFromTF(root, "trans1");
    m_trans2 = SpineView::CreateSpineFromTF(root, "trans2");
}

void TransitionPanel::Init() {
    UIPanel::Init();
    SetObjectActive(blackBG, false);
    SetObjectActive(Loading1, false);
    SetObjectActive(Loading2, false);
    if (m_trans1) {
        m_trans1->SetActive(false);
        // The handlers capture a bare this; the panel owns both curtains, which are destroyed
        // along with it.
        m_trans1->OnAniEnd = [this](SpineView* v, const std::string& n) { OnTrans1AniEnd(v, n); };
        m_trans1->OnEventTrigger = [this](const std::string& a, const std::string& e) {
            OnEventTrigger(a, e);
        };
    }
    if (m_trans2) {
        m_trans2->SetActive(false);
        m_trans2->OnAniEnd = [this](SpineView* v, const std::string& n) { OnTrans2AniEnd(v, n); };
        m_trans2->OnEventTrigger = [this](const std::string& a, const std::string& e) {
            OnEventTrigger(a, e);
        };
    }
}

void TransitionPanel::CloseAction() {
    Show();
    // Kept in a member because OpenAction and currentCurtain derive the curtain from it until the
    // next closing: a draw of 5 means trans2, a draw of 6 means trans1.
    randNum = std::uniform_int_distribution<int>(0, 9)(m_random);
    const bool second = randNum < kCurtain2Draws;
    SpineView* chosen = second ? m_trans2.get() : m_trans1.get();
    SpineView* other = second ? m_trans1.get() : m_trans2.get();
    // The other curtain may still be active from an earlier transition, since OpenEnd hides the
    // panel but deactivates neither curtain.
    if (other)
        other->SetActive(false);
    if (!chosen) {
        pelumo::Log::error("TransitionPanel: the curtain " +
                           std::string(second ? "trans2" : "trans1") + " is missing");
        return;
    }
    chosen->SetActive(true);
    chosen->PlaySpineAnimation(second ? "qian" : "close", false);
}

void TransitionPanel::OpenAction() {
    const bool second = randNum < kCurtain2Draws;
    // Before the first closing randNum is 0, which selects trans2.
    if (SpineView* chosen = currentCurtain())
        chosen->PlaySpineAnimation(second ? "hou" : "open", false);
}

void TransitionPanel::StartClose(HotCallback<> closeEnd) {
    OnTransCloseEnd = std::move(closeEnd);
    CloseAction();
}

void TransitionPanel::StartOpen(HotCallback<> openEnd) {
    OnTransOpenEnd = std::move(openEnd);
    OpenAction();
}

void TransitionPanel::OnTrans1AniEnd(SpineView*, const std::string& aniName) {
    if (aniName == "close")
        CloseEnd();
    else if (aniName == "open")
        OpenEnd();
}

void TransitionPanel::OnTrans2AniEnd(SpineView*, const std::string& aniName) {
    if (aniName == "qian")
        CloseEnd();
    else if (aniName == "hou")
        OpenEnd();
}

void TransitionPanel::CloseEnd() {
    HotCallback<> done = std::move(OnTransCloseEnd);
    // Clearing after the call instead would wipe the callback that done() stores when it starts
    // another closing.
    OnTransCloseEnd = nullptr;
    if (done)
        done();
}

void TransitionPanel::OpenEnd() {
    HotCallback<> done = std::move(OnTransOpenEnd);
    OnTransOpenEnd = nullptr;
    // Hidden before the callback runs, so a transition the callback starts stays on screen.
    Hide();
    if (done)
        done();
}

void TransitionPanel::OnEventTrigger(const std::string& aniName, const std::string& eName) {
    // An empty playUISound mutes the curtain.
    if (eName != "SE" || !playUISound)
        return;
    if (aniName == "open" || aniName == "hou")
        playUISound("transIn");
    else if (aniName == "close" || aniName == "qian")
        playUISound("transOut");
}

}  // namespace Hotfix::UI
