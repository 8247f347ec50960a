// `UIViewManager`: the live views. Every panel the panel manager creates and every view made
// through CreateView is listed here and gets Update, LateUpdate and FixedUpdate while visible.
// A view marked by Destroy has its scene object destroyed and leaves the list at the next Update
// pass. The list owns its views.
#pragma once

#include <memory>
#include <vector>

#include "logic/core/manager_base.h"
#include "logic/ui/ui_view.h"

namespace Hotfix::Manager {

class UIViewManager : public ManagerBase<UIViewManager> {
public:
    UIViewManager() = default;
    void Init() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    // A new T over `go` (and `parent`): constructed, initialised (Init) and listed.
    template <class T>
    std::shared_ptr<T> CreateView(pelumo::SceneObject* go) {
        auto view = std::make_shared<T>(go);
        view->Init();
        AddUIView(view);
        return view;
    }
    template <class T>
    std::shared_ptr<T> CreateView(pelumo::SceneObject* go, pelumo::SceneObject* parent) {
        auto view = std::make_shared<T>(go, parent);
        view->Init();
        AddUIView(view);
        return view;
    }

    void AddUIView(std::shared_ptr<UI::UIView> view);
    // Takes the view out of the list (its scene object is left alone); whether it was listed.
    bool RemoveUIView(const UI::UIView* view);
    // Destroy on every view, last to first.
    void DestroyAll();
    // Destroy on every view not kept across scene loads, last to first.
    void DestroyViewOnLoadScene();

    const std::vector<std::shared_ptr<UI::UIView>>& Views() const { return m_UIViewList; }

private:
    std::vector<std::shared_ptr<UI::UIView>> m_UIViewList;
};

}  // namespace Hotfix::Manager
