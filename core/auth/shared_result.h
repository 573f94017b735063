#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace torvel {

// A value that any number of coroutines can wait for; all of them get the same value. Waiters
// are resumed in the order they started waiting, inside set().
template<typename T>
class SharedResult {
public:
    bool isSet() const { return _value.has_value(); }

    void set(T value)
    {
        _value = std::move(value);
        auto waiters = std::exchange(_waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    // Usage: `T v = co_await SharedResult<T>::wait(shared)`. The awaiter keeps the result alive.
    static auto wait(std::shared_ptr<SharedResult> shared)
    {
        struct Awaiter {
            std::shared_ptr<SharedResult> shared;
            bool await_ready() const noexcept { return shared->isSet(); }
            void await_suspend(std::coroutine_handle<> waiter) { shared->_waiters.push_back(waiter); }
            T await_resume() const { return *shared->_value; }
        };
        return Awaiter{std::move(shared)};
    }

private:
    std::optional<T> _value;
    std::vector<std::coroutine_handle<>> _waiters;
};

} // namespace torvel
