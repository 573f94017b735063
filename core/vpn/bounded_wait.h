#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace torvel {

namespace detail {

// Fires once when an awaited task has settled; lets a coroutine wait for "task or timer".
class SettleNotifier : public QObject {
    Q_OBJECT
signals:
    void settled();
};

template<typename T>
struct SettleSlot {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template<>
struct SettleSlot<void> {
    std::exception_ptr error;
    bool done = false;
};

} // namespace detail

// Waits for `task` at most `limit`. On time-out it stops waiting and throws `onTimeout()`; the task
// itself keeps running in the background (its result is dropped), because the work it stands for
// (a request, an engine start) cannot always be cancelled from here.
template<typename T, typename MakeTimeout>
QCoro::Task<T> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit, MakeTimeout onTimeout)
{
    auto slot = std::make_shared<detail::SettleSlot<T>>();
    auto notifier = std::make_shared<detail::SettleNotifier>();
    auto fail = [slot, notifier](const std::exception &) {
        slot->error = std::current_exception();
        slot->done = true;
        emit notifier->settled();
    };
    if constexpr (std::is_void_v<T>) {
        task.then([slot, notifier]() {
            slot->done = true;
            emit notifier->settled();
        }, fail);
    } else {
        task.then([slot, notifier](T value) {
            slot->value = std::move(value);
            slot->done = true;
            emit notifier->settled();
        }, fail);
    }
    if (!slot->done)
        co_await qCoro(notifier.get(), &detail::SettleNotifier::settled, limit);
    if (!slot->done)
        throw onTimeout();
    if (slot->error)
        std::rethrow_exception(slot->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*slot->value);
}

// Waits for `task` at most `limit` without throwing: true when it ended in time (a failure it
// ends with counts as ended). The task keeps running after a time-out, as with awaitWithin.
inline QCoro::Task<bool> settlesWithin(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<bool>(false);
    auto notifier = std::make_shared<detail::SettleNotifier>();
    auto settle = [done, notifier] {
        *done = true;
        emit notifier->settled();
    };
    task.then(settle, [settle](const std::exception &) { settle(); });
    if (!*done)
        co_await qCoro(notifier.get(), &detail::SettleNotifier::settled, limit);
    const bool ended = *done;
    co_return ended;
}

// A pause of at least `duration` (a precise timer: the default coarse one may fire early).
inline QCoro::Task<void> pauseFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Lets a task run on without anyone awaiting it; a failure it ends with is dropped (the task is
// expected to have handled what matters itself).
template<typename T>
void runDetached(QCoro::Task<T> task)
{
    task.then([] {}, [](const std::exception &) {});
}

} // namespace torvel
