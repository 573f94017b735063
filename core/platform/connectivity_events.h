#pragma once

#include <QObject>

namespace torvel {

// What makes a connected tunnel check itself at once instead of at the next liveness tick: the
// machine resumed from sleep, or the default network changed. Detectors emit these signals on it
// (tests emit them directly). They look only while `watching` is on, that is while a tunnel is
// connected, and cost nothing otherwise.
class ConnectivityEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool watching() const { return _watching; }
    void setWatching(bool on);

signals:
    void resumed();
    void networkChanged();
    void watchingChanged(bool on);

private:
    bool _watching = false;
};

// The detectors of this system as children of the answer: the resume from WM_POWERBROADCAST on
// Windows and from the boot-time clock running ahead of the monotonic one elsewhere; changes of
// the default network from QNetworkInformation where the system has a backend for it.
ConnectivityEvents *createPlatformConnectivityEvents(QObject *parent = nullptr);

} // namespace torvel
