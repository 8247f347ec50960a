/*
 * Placement, visibility and destruction all act on a scene object that may be gone already, so
 * each step checks its ref first.
 */
#include "logic/ui/ui_view.h"

namespace Hotfix::UI {

void UIView::Destroy() {
    // Marked before hiding, so code run by Hide already sees the view as going away.
    isWillDestroy = true;
    if (isVisible())
        Hide();
}

void UIView::SetSceneObject(pelumo::SceneObject* go, pelumo::SceneObject* parent) {
    m_sceneObject = pelumo::Ref<pelumo::SceneObject>(go);
    if (!go)
        return;
    m_transform = pelumo::Ref<pelumo::SceneObject>(go);
    setParent(parent);
}

void UIView::setParent(pelumo::SceneObject* parent) {
    m_parent = pelumo::Ref<pelumo::SceneObject>(parent);
    if (parent && m_transform)
        m_transform->set_parent(parent, true);
}

void UIView::SetActive(bool active) {
    if (active)
        Show();
    else
        Hide();
}

void UIView::setVisible(bool visible) {
    if (isLoaded())
        m_sceneObject->set_active(visible);
}

void UIView::DestroyImmediately() {
    // A view marked earlier has had its Destroy step, so it is not run again.
    if (!isWillDestroy)
        Destroy();
    if (pelumo::SceneObject* go = m_sceneObject.get())
        go->destroy_immediate();
    m_sceneObject.reset();
    m_transform.reset();
}

}  // namespace Hotfix::UI
