#include "core/platform/resume_clock_watch.h"

#include "core/platform/connectivity_events.h"

#include <ctime>

namespace torvel {

ResumeClockWatch::ResumeClockWatch(ConnectivityEvents *events, SleepClock clock, std::chrono::milliseconds period)
    : QObject(events), _events(events), _clock(std::move(clock))
{
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, &ResumeClockWatch::look);
    connect(events, &ConnectivityEvents::watchingChanged, this, &ResumeClockWatch::watch);
    watch(events->watching());
}

std::optional<std::chrono::milliseconds> ResumeClockWatch::systemSleepClock()
{
#ifdef CLOCK_BOOTTIME
    timespec boot{};
    timespec monotonic{};
    if (::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || ::clock_gettime(CLOCK_MONOTONIC, &monotonic) != 0)
        return std::nullopt;
    const auto ms = [](const timespec &t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(t.tv_nsec));
    };
    return std::chrono::duration_cast<std::chrono::milliseconds>(ms(boot) - ms(monotonic));
#else
    return std::nullopt;
#endif
}

void ResumeClockWatch::watch(bool on)
{
    if (on) {
        _lastGap = _clock();
        _timer.start();
    } else {
        _timer.stop();
        _lastGap.reset();
    }
}

void ResumeClockWatch::look()
{
    const std::optional<std::chrono::milliseconds> gap = _clock();
    const bool slept = gap && _lastGap && *gap - *_lastGap > kMinimumSleep;
    _lastGap = gap;
    if (slept && _events && _events->watching())
        emit _events->resumed();
}

} // namespace torvel
