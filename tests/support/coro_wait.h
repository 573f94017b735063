#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace torvel::test {

// QCoro::waitFor never returns when the awaited task fails (its helper coroutine does not catch),
// so tests wait through these instead: await() rethrows the task's failure, failureOf() returns it.

namespace detail {

template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> captured(QCoro::Task<T> task)
{
    try {
        co_return std::pair<std::optional<T>, std::exception_ptr>{co_await std::move(task), nullptr};
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
    }
}

// Wrapped: a task's own result type must not be std::exception_ptr (QCoro stores failures as one).
struct Outcome {
    std::exception_ptr error;
};

inline QCoro::Task<Outcome> capturedVoid(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

} // namespace detail

template <typename T>
T await(QCoro::Task<T> task)
{
    auto [value, error] = QCoro::waitFor(detail::captured(std::move(task)));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task)
{
    if (auto error = QCoro::waitFor(detail::capturedVoid(std::move(task))).error)
        std::rethrow_exception(error);
}

// The task's failure, or an empty pointer when it succeeded.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        return QCoro::waitFor(detail::capturedVoid(std::move(task))).error;
    } else {
        return QCoro::waitFor(detail::captured(std::move(task))).second;
    }
}

} // namespace torvel::test
