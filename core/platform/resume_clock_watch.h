#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace torvel {

class ConnectivityEvents;

// Sees the machine resume from sleep by two clocks: the boot-time clock counts the time asleep,
// the monotonic one does not, so the gap between them grows by exactly the time slept. Looked at
// every `period` while the events are watched (a timer due during the sleep fires right after
// the resume).
class ResumeClockWatch : public QObject {
    Q_OBJECT
public:
    // The boot-time clock minus the monotonic one; none where the system has no such clocks.
    using SleepClock = std::function<std::optional<std::chrono::milliseconds>()>;

    explicit ResumeClockWatch(ConnectivityEvents *events, SleepClock clock = systemSleepClock,
                              std::chrono::milliseconds period = std::chrono::seconds(2));

    // A gap that grew by more than this between two looks is a sleep.
    static constexpr std::chrono::milliseconds kMinimumSleep{250};

    static std::optional<std::chrono::milliseconds> systemSleepClock();

    // One look at the clocks (the timer's tick).
    void look();

private:
    void watch(bool on);

    QPointer<ConnectivityEvents> _events;
    SleepClock _clock;
    QTimer _timer;
    std::optional<std::chrono::milliseconds> _lastGap;
};

} // namespace torvel
