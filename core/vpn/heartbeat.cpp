#include "core/vpn/heartbeat.h"

#include "core/net/api_client.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/periodic_timer.h"

namespace torvel {

Heartbeat::Heartbeat(ApiClient *api, const TunnelTimings *timings, QObject *parent)
    : QObject(parent), _api(api), _timings(timings)
{
}

void Heartbeat::start()
{
    stop();
    ping();
    _timer = startPeriodicTimer(this, _timings->heartbeatPeriod, [this](QTimer *) { ping(); });
}

void Heartbeat::stop()
{
    dropTimer(_timer);
}

void Heartbeat::ping()
{
    runDetached(_api->ping());
}

} // namespace torvel
