// `AliveGuard<T>` and `AliveRef<T>`: how a callback knows that its owner is gone. The owner (a
// view, a panel, a controller) holds an AliveGuard as a member, so the guard dies with it;
// callbacks capture an AliveRef taken from the guard and read null from it once the owner has
// been destroyed. A ref can be narrowed to the owner's own class (Ref<Derived>).
//
//   auto self = SelfRef(this);                     // in a view or controller
//   button->on_click.add_listener([self] { if (auto* p = self.get()) p->OnClick(); });
#pragma once

#include <memory>

namespace Tool {

template <class T>
class AliveRef {
public:
    AliveRef() = default;
    AliveRef(std::weak_ptr<void> link, T* target) : link_(std::move(link)), target_(target) {}

    // The owner, or null once it is gone.
    T* get() const { return link_.expired() ? nullptr : target_; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    std::weak_ptr<void> link_;
    T* target_ = nullptr;
};

class AliveGuard {
public:
    AliveGuard() = default;
    AliveGuard(const AliveGuard&) {}  // a copy guards its own owner
    AliveGuard& operator=(const AliveGuard&) { return *this; }

    // A ref to `target` that reads null once this guard is gone.
    template <class T>
    AliveRef<T> Ref(T* target) const {
        return AliveRef<T>(link_, target);
    }

private:
    std::shared_ptr<char> link_ = std::make_shared<char>(0);
};

}  // namespace Tool
