// The callback types every asynchronous operation of the logic takes. They run on the main
// thread. `HotCallback<>` takes nothing; `HotCallback<T>`, `HotCallback<T, U>` and
// `HotCallback<T, U, V>` take one to three arguments; `HotBoolFunc` answers a question.
#pragma once

#include <functional>

template <class... Args>
using HotCallback = std::function<void(Args...)>;

using HotBoolFunc = std::function<bool()>;
