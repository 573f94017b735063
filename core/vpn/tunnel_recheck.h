#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace torvel {

class ConnectivityEvents;
class TunnelController;

// Checks a connected tunnel at once when the machine resumes or the default network changes,
// instead of at the next liveness tick: a core that still answers and an egress probe that gets
// through keep the tunnel; otherwise it reconnects to the same node once. One check at a time;
// the events' detectors look only while a tunnel is connected.
class TunnelRecheck : public QObject {
    Q_OBJECT
public:
    TunnelRecheck(TunnelController *tunnel, ConnectivityEvents *events, QObject *parent = nullptr);

    bool checking() const { return _checking; }

signals:
    // The reconnect brought the tunnel back.
    void recovered();
    // It did not: the tunnel has ended with this worded failure.
    void failed(const QString &reason);

private:
    void followTunnel();
    void onEvent();
    QCoro::Task<void> check();

    QPointer<TunnelController> _tunnel;
    QPointer<ConnectivityEvents> _events;
    bool _checking = false;
};

} // namespace torvel
