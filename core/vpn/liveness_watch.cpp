#include "core/vpn/liveness_watch.h"

#include "core/net/api_client.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/periodic_timer.h"

#include <QPointer>

namespace torvel {

LivenessWatch::LivenessWatch(ApiClient *api, const TunnelTimings *timings, std::function<bool()> tunnelConnected,
                             QObject *parent)
    : QObject(parent), _api(api), _timings(timings), _tunnelConnected(std::move(tunnelConnected))
{
}

void LivenessWatch::start()
{
    stop();
    _timer = startPeriodicTimer(this, _timings->livenessPeriod, [this](QTimer *timer) { runDetached(tick(timer)); });
}

void LivenessWatch::stop()
{
    dropTimer(_timer);
    _failures = 0;
}

void LivenessWatch::dropIfCurrent(QTimer *timer)
{
    if (_timer == timer)
        dropTimer(_timer);
}

QCoro::Task<void> LivenessWatch::tick(QTimer *timer)
{
    QPointer<LivenessWatch> self(this);
    if (!_tunnelConnected()) {
        dropIfCurrent(timer);
        co_return;
    }
    bool alive = true;
    try {
        co_await _api->get(QStringLiteral("/v1/me"));
    } catch (...) {
        alive = false;
    }
    if (!self)
        co_return;
    if (alive) {
        _failures = 0;
        co_return;
    }
    _failures += 1;
    if (_failures <= 1)
        co_return;
    dropIfCurrent(timer);
    emit lost();
}

} // namespace torvel
