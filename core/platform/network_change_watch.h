#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>

namespace torvel {

class ConnectivityEvents;

// Sees the default network change through QNetworkInformation, where the system has a backend
// for it (Network List Manager on Windows, NetworkManager or GLib on Linux): another medium
// (Wi-Fi to Ethernet), or the network back after it was gone. The backend is loaded the first
// time the events are watched, so a start of the program never waits for it.
class NetworkChangeWatch : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        QNetworkInformation::Reachability reachability = QNetworkInformation::Reachability::Unknown;
        QNetworkInformation::TransportMedium medium = QNetworkInformation::TransportMedium::Unknown;
    };

    explicit NetworkChangeWatch(ConnectivityEvents *events);

    // Whether going from `before` to `after` is a change of the default network worth a check.
    static bool isSwitch(const Snapshot &before, const Snapshot &after);

private:
    void watch(bool on);
    void seen();
    Snapshot now() const;

    QPointer<ConnectivityEvents> _events;
    QPointer<QNetworkInformation> _info;
    bool _loadTried = false;
    Snapshot _last;
};

} // namespace torvel
