// Handler values of the event broadcaster: `Callback<>` takes nothing, `Callback<T>`,
// `Callback<T, U>` and `Callback<T, U, V>` take one to three arguments. A value is a list of one
// or more bound operations, called in order. Two bound operations are equal when their receiver
// and their operation are equal, whoever built them, so a handler is removed by building a new
// value for the same receiver and operation:
//
//   EventManager::AddListener<int>(101, Callback<int>(this, &ReadHallController::OnSelect));
//   EventManager::RemoveListener<int>(101, Callback<int>(this, &ReadHallController::OnSelect));
//
// A value made from a lambda (Callback<int>::From) is equal only to copies of itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "logic/core/type_name.h"

template <class... Args>
class Callback {
public:
    Callback() = default;
    // A receiver and one of its operations (also one declared on a base class of R).
    template <class R, class C, class = std::enable_if_t<std::is_base_of_v<C, R>>>
    Callback(R* receiver, void (C::*operation)(Args...))
        : list_{std::make_shared<Member<C, void (C::*)(Args...)>>(receiver, operation)} {}
    template <class R, class C, class = std::enable_if_t<std::is_base_of_v<C, R>>>
    Callback(R* receiver, void (C::*operation)(Args...) const)
        : list_{std::make_shared<Member<C, void (C::*)(Args...) const>>(receiver, operation)} {}
    Callback(void (*function)(Args...)) {
        if (function)
            list_.push_back(std::make_shared<Free>(function));
    }
    // An operation without a receiver: equal only to copies of the value made here.
    static Callback From(std::function<void(Args...)> function) {
        Callback c;
        if (function)
            c.list_.push_back(std::make_shared<Lambda>(std::move(function)));
        return c;
    }

    bool empty() const { return list_.empty(); }
    explicit operator bool() const { return !empty(); }
    // How many bound operations the value holds.
    std::size_t size() const { return list_.size(); }

    // Calls every bound operation in order; an error raised by one stops the rest.
    void operator()(Args... args) const {
        for (const auto& b : list_) b->call(args...);
    }

    // The combination: `other`'s operations go to the end of the call order.
    Callback& operator+=(const Callback& other) {
        list_.insert(list_.end(), other.list_.begin(), other.list_.end());
        return *this;
    }
    // Removes the last occurrence of `other`'s operations (as one run); nothing when absent.
    Callback& operator-=(const Callback& other) {
        const std::size_t n = other.list_.size();
        if (n == 0 || n > list_.size())
            return *this;
        for (std::size_t start = list_.size() - n + 1; start-- > 0;) {
            bool match = true;
            for (std::size_t i = 0; i < n && match; ++i)
                match = list_[start + i]->same(*other.list_[i]);
            if (match) {
                list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(start),
                            list_.begin() + static_cast<std::ptrdiff_t>(start + n));
                break;
            }
        }
        return *this;
    }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.list_.size() != b.list_.size())
            return false;
        for (std::size_t i = 0; i < a.list_.size(); ++i) {
            if (!a.list_[i]->same(*b.list_[i]))
                return false;
        }
        return true;
    }

    // The signature's name: "Callback<int, float>".
    static std::string SignatureName() {
        std::string names;
        ((names += (names.empty() ? "" : ", ") + Tool::TypeName<Args>()), ...);
        return "Callback<" + names + ">";
    }

private:
    struct Binding {
        virtual ~Binding() = default;
        virtual void call(Args... args) const = 0;
        virtual bool same(const Binding& other) const = 0;
    };
    template <class R, class Op>
    struct Member final : Binding {
        Member(R* r, Op o) : receiver(r), operation(o) {}
        void call(Args... args) const override { (receiver->*operation)(args...); }
        bool same(const Binding& other) const override {
            auto* m = dynamic_cast<const Member*>(&other);
            return m && m->receiver == receiver && m->operation == operation;
        }
        R* receiver;
        Op operation;
    };
    struct Free final : Binding {
        explicit Free(void (*f)(Args...)) : function(f) {}
        void call(Args... args) const override { function(args...); }
        bool same(const Binding& other) const override {
            auto* f = dynamic_cast<const Free*>(&other);
            return f && f->function == function;
        }
        void (*function)(Args...);
    };
    struct Lambda final : Binding {
        explicit Lambda(std::function<void(Args...)> f) : function(std::move(f)) {}
        void call(Args... args) const override { function(args...); }
        bool same(const Binding& other) const override { return &other == this; }
        std::function<void(Args...)> function;
    };

    std::vector<std::shared_ptr<const Binding>> list_;
};
