#pragma once

#include <QTimer>
#include <QtTest>

namespace torvel::test {

// Fails the running test if it has not finished within `ms`; keeps a stuck co_await from
// hanging the whole suite.
class Watchdog {
public:
    explicit Watchdog(int ms = 30000)
    {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [] { qFatal("test watchdog expired"); });
        _timer.start(ms);
    }

private:
    QTimer _timer;
};

} // namespace torvel::test
