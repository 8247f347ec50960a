// Weak references to scene objects and components. Code that keeps hold of an object across
// frames keeps a `Ref`, never a raw pointer: once the object or component is destroyed the
// reference reads as null, so a caller finds out safely that its target is gone.
#pragma once

#include <memory>

namespace pelumo {

// Shared between a live object and every reference to it; cleared when the object dies.
struct LifeToken {
    bool alive = true;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // `target` must offer `life_token()` (SceneObject and Component do).
    explicit Ref(T* target) {
        if (target) {
            token_ = target->life_token();
            ptr_ = target;
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : token_(other.token_), ptr_(other.ptr_) {}

    // The target while it is alive, null once it was destroyed (or for an empty reference).
    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }
    void reset() {
        token_.reset();
        ptr_ = nullptr;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<const LifeToken> token_;
    T* ptr_ = nullptr;
};

template <class T>
Ref<T> make_ref(T* target) {
    return Ref<T>(target);
}

}  // namespace pelumo
