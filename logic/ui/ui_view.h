// Views: a logic object wrapping one scene object of the user-interface tree, with a fixed
// lifecycle (`IView`). `UIView` finds its child elements by path below its own object
// (GetChild), shows and hides by activating the object, and is destroyed in two steps: Destroy
// marks and hides it, and the view manager destroys the scene object at its next per-frame pass.
// A view without a scene object counts as hidden and ignores visibility changes.
#pragma once

#include "engine/scene/rect_transform.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "logic/core/alive_guard.h"

namespace Hotfix::UI {

class IView {
public:
    virtual ~IView() = default;
    virtual void Init() = 0;
    virtual void Show() = 0;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
    virtual void FixedUpdate() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

class UIView : public IView {
public:
    UIView() = default;
    explicit UIView(pelumo::SceneObject* go) { SetSceneObject(go, nullptr); }
    UIView(pelumo::SceneObject* go, pelumo::SceneObject* parent) { SetSceneObject(go, parent); }
    ~UIView() override = default;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Calls GetChild; subclasses call the base first, then wire their listeners.
    void Init() override { GetChild(); }
    // Looks up the child elements by path below transform(); nothing here.
    virtual void GetChild() {}
    void Show() override { setVisible(true); }
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
    void Hide() override { setVisible(false); }
    // Marks the view for destruction at the view manager's next pass (hiding it when visible);
    // the scene object is not destroyed here.
    void Destroy() override;

    // Stores `go` (nothing more when it is null), then re-parents it under `parent`.
    void SetSceneObject(pelumo::SceneObject* go, pelumo::SceneObject* parent);
    void SetActive(bool active);
    // Destroy (unless marked already), then the scene object now; the references are cleared.
    void DestroyImmediately();

    pelumo::SceneObject* sceneObject() const { return m_sceneObject.get(); }
    // The transform node; in this engine the scene object is its own transform.
    pelumo::SceneObject* transform() const { return m_transform.get(); }
    pelumo::RectTransform* layoutRect() const {
        pelumo::SceneObject* t = m_transform.get();
        return t ? &t->rect() : nullptr;
    }
    pelumo::SceneObject* parent() const { return m_parent.get(); }
    // Re-parents the scene object under `parent`, keeping its world placement.
    void setParent(pelumo::SceneObject* parent);

    bool isLoaded() const { return m_sceneObject.alive(); }
    bool isVisible() const { return isLoaded() && m_sceneObject->active_self(); }
    void setVisible(bool visible);

    // A ref to this view (as its own class V) that reads null once the view is destroyed: the
    // one way a callback, or anyone who does not own the view, checks that it is still there.
    template <class V>
    Tool::AliveRef<V> SelfRef(V* self) const {
        return m_alive.Ref(self);
    }

    bool isWillDestroy = false;
    bool isDontDestroyOnLoad = false;

    // The component of kind T at `path` below this view's object, or null.
    template <class T>
    T* Find(std::string_view path) const {
        pelumo::SceneObject* o = FindObject(path);
        return o ? o->get_component<T>() : nullptr;
    }
    pelumo::SceneObject* FindObject(std::string_view path) const {
        pelumo::SceneObject* t = m_transform.get();
        return t ? t->find(path) : nullptr;
    }

protected:
    pelumo::Ref<pelumo::SceneObject> m_sceneObject;
    pelumo::Ref<pelumo::SceneObject> m_transform;
    pelumo::Ref<pelumo::SceneObject> m_parent;

private:
    Tool::AliveGuard m_alive;
};

}  // namespace Hotfix::UI
