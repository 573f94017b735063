#pragma once

#include "core/vpn/tunnel_timings.h"

#include <QObject>

class QTimer;

namespace torvel {

class ApiClient;

// Tells the service that this device still holds its tunnel: a ping at start and then every
// heartbeat period until stopped. A ping's answer is not awaited.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    Heartbeat(ApiClient *api, const TunnelTimings *timings, QObject *parent = nullptr);

    void start();
    void stop();

private:
    void ping();

    ApiClient *_api;
    const TunnelTimings *_timings;
    QTimer *_timer = nullptr;
};

} // namespace torvel
