#pragma once

#include "core/vpn/tunnel_timings.h"

#include <QObject>

#include <QCoroTask>

#include <functional>

class QTimer;

namespace torvel {

class ApiClient;

// Asks the service through the tunnel, every liveness period, whether it can still be reached.
// Two failures in a row mean the tunnel no longer carries traffic: the watch stops and emits
// lost(). A tick that finds the tunnel no longer connected stops the watch quietly.
class LivenessWatch : public QObject {
    Q_OBJECT
public:
    LivenessWatch(ApiClient *api, const TunnelTimings *timings, std::function<bool()> tunnelConnected,
                  QObject *parent = nullptr);

    void start();
    void stop();

signals:
    void lost();

private:
    QCoro::Task<void> tick(QTimer *timer);
    // Stops the timer that fired a tick, unless a newer one has replaced it meanwhile.
    void dropIfCurrent(QTimer *timer);

    ApiClient *_api;
    const TunnelTimings *_timings;
    std::function<bool()> _tunnelConnected;
    QTimer *_timer = nullptr;
    int _failures = 0;
};

} // namespace torvel
