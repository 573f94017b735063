#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

namespace torvel {

class ConnectivityEvents;

// Sees the machine resume through the system's window messages (on Windows, WM_POWERBROADCAST
// reaches every top-level window, the program's hidden one too). `isResume` recognises the
// message; this filter only passes it on while the events are watched, and never swallows it.
// Each window gets its own copy of the broadcast: copies within two seconds count once.
class PowerResumeFilter : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using Recognizer = std::function<bool(const QByteArray &eventType, void *message)>;

    PowerResumeFilter(ConnectivityEvents *events, Recognizer isResume);
    ~PowerResumeFilter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<ConnectivityEvents> _events;
    Recognizer _isResume;
    QElapsedTimer _sinceLast;
};

} // namespace torvel
