/*
 * Runs the views from one list, in the order they were added. The two bulk destroy methods only
 * call Destroy, so an Update pass has to follow before the scene objects are gone and the views
 * leave the list. View code may add or remove views during a pass: Update therefore walks the live
 * list by index, and the other passes walk a copy.
 */
#include "logic/ui/ui_view_manager.h"

#include <algorithm>

namespace Hotfix::Manager {

void UIViewManager::Init() {
    ManagerBase::Init();
    m_UIViewList.clear();
}

void UIViewManager::Update() {
    ManagerBase::Update();
    for (std::size_t i = 0; i < m_UIViewList.size();) {
        // A shared copy, since the list may grow or shrink while the view runs and a reference
        // into it could dangle.
        const std::shared_ptr<UI::UIView> view = m_UIViewList[i];
        if (view->isWillDestroy) {
            view->DestroyImmediately();
            // Searched for again because destroying the view may have changed the list, leaving
            // `i` pointing at another one.
            auto it = std::find(m_UIViewList.begin(), m_UIViewList.end(), view);
            if (it != m_UIViewList.end())
                m_UIViewList.erase(it);
            continue;  // the next view moved into this place
        }
        if (view->isVisible())
            view->Update();
        ++i;
    }
}

void UIViewManager::LateUpdate() {
    ManagerBase::LateUpdate();
    // Views added during the pass wait for the next one; views removed during it stay alive until
    // the copy goes.
    const auto views = m_UIViewList;
    for (const auto& view : views) {
        if (view->isVisible())
            view->LateUpdate();
    }
}

void UIViewManager::FixedUpdate() {
    ManagerBase::FixedUpdate();
    const auto views = m_UIViewList;
    for (const auto& view : views) {
        if (view->isVisible())
            view->FixedUpdate();
    }
}

void UIViewManager::AddUIView(std::shared_ptr<UI::UIView> view) {
    if (view)
        m_UIViewList.push_back(std::move(view));
}

bool UIViewManager::RemoveUIView(const UI::UIView* view) {
    if (!view)
        return false;
    auto it = std::find_if(m_UIViewList.begin(), m_UIViewList.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == m_UIViewList.end())
        return false;
    m_UIViewList.erase(it);
    return true;
}

void UIViewManager::DestroyAll() {
    const auto views = m_UIViewList;
    for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->Destroy();
}

void UIViewManager::DestroyViewOnLoadScene() {
    const auto views = m_UIViewList;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (!(*it)->isDontDestroyOnLoad)
            (*it)->Destroy();
    }
}

}  // namespace Hotfix::Manager
