#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace torvel {

class TunnelController;

// "自动重连": when on (the default; the choice is kept in ui_state.json), a tunnel that ended
// without the user asking is connected again to the same node, up to three times after the
// pauses of TunnelTimings::autoReconnectPauses, each attempt shown as connecting like any other.
// When off, the tunnel stays ended. Whatever anyone else does to the tunnel during a pause (a
// connect or disconnect by the user, a sign-out, the program's end) ends the series; so does a
// failure about the account, which no retry mends.
class AutoReconnect : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)

public:
    // `dataDir`: where ui_state.json lives (the data folder of this run by default).
    explicit AutoReconnect(TunnelController *tunnel, QString dataDir = QString(), QObject *parent = nullptr);

    bool enabled() const { return _enabled; }
    void setEnabled(bool on);
    // A series of attempts is under way.
    bool running() const { return _running; }

    // The tunnel ended without the user asking: starts the series when the switch is on.
    void tunnelEnded();

signals:
    void changed();
    // An attempt brought the tunnel back.
    void recovered();

private:
    QCoro::Task<void> series();

    QPointer<TunnelController> _tunnel;
    QString _dataDir;
    bool _enabled = true;
    bool _running = false;
};

} // namespace torvel
