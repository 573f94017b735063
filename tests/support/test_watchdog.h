#pragma once

#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace torvel::test {

// Time limits in tests are multiplied by TORVEL_TEST_TIME_SCALE (CTest sets it; larger in the
// sanitizer build, whose instrumented code runs several times slower).
inline int timeScale()
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("TORVEL_TEST_TIME_SCALE"));
    return scale;
}

inline int scaledMs(int ms)
{
    return ms * timeScale();
}

// Fails the running test if it has not finished within `ms`; keeps a stuck co_await from
// hanging the whole suite.
class Watchdog {
public:
    explicit Watchdog(int ms = 30000)
    {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [] { qFatal("test watchdog expired"); });
        _timer.start(scaledMs(ms));
    }

private:
    QTimer _timer;
};

} // namespace torvel::test
