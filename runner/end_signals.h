#pragma once

#include <QObject>

class QSocketNotifier;

namespace torvel::runner {

// SIGTERM, SIGINT and SIGHUP (a desktop session's log-out and shut-down, Ctrl+C, a closed
// terminal) as an event on the event loop: the handler only writes a byte into a pipe, and a
// socket notifier on its other end emits received(). On Windows the console's control events and
// the session's end arrive through the host window instead (HostWindow), and this does nothing.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

signals:
    void received();

private:
    void drain();

    QSocketNotifier *_notifier = nullptr;
};

} // namespace torvel::runner
