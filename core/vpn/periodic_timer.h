#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace torvel {

// The monitors' timers: made anew for every start, so that a tick still queued from an earlier
// start can tell that its timer is no longer the current one.

// A running periodic timer owned by `owner`, calling `onTick(timer)` every `period`.
template<typename OnTick>
QTimer *startPeriodicTimer(QObject *owner, std::chrono::milliseconds period, OnTick onTick)
{
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, onTick = std::move(onTick)] { onTick(timer); });
    timer->start(period);
    return timer;
}

// Stops a periodic timer and forgets it (deleted later: it may be the sender being handled).
inline void dropTimer(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

} // namespace torvel
