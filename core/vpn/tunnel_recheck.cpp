#include "core/vpn/tunnel_recheck.h"

#include "core/logging/log_categories.h"
#include "core/platform/connectivity_events.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/tunnel_controller.h"

#include <QDebug>

namespace torvel {

TunnelRecheck::TunnelRecheck(TunnelController *tunnel, ConnectivityEvents *events, QObject *parent)
    : QObject(parent), _tunnel(tunnel), _events(events)
{
    connect(events, &ConnectivityEvents::resumed, this, &TunnelRecheck::onEvent);
    connect(events, &ConnectivityEvents::networkChanged, this, &TunnelRecheck::onEvent);
    connect(tunnel, &TunnelController::changed, this, &TunnelRecheck::followTunnel);
    followTunnel();
}

void TunnelRecheck::followTunnel()
{
    if (_tunnel && _events)
        _events->setWatching(_tunnel->isConnected());
}

void TunnelRecheck::onEvent()
{
    // A check under way answers this event too.
    if (_checking || !_tunnel || !_tunnel->isConnected())
        return;
    runDetached(check());
}

QCoro::Task<void> TunnelRecheck::check()
{
    QPointer<TunnelRecheck> self(this);
    QPointer<TunnelController> tunnel = _tunnel;
    _checking = true;
    const quint64 generation = tunnel->tunnelGeneration();
    const bool works = co_await tunnel->tunnelWorksAsync();
    if (!self)
        co_return;
    // Kept; or someone else has acted on the tunnel meanwhile (a disconnect, the liveness check,
    // the core's own end), and theirs is the newer word.
    if (works || !tunnel || generation != tunnel->tunnelGeneration() || !tunnel->isConnected()) {
        _checking = false;
        co_return;
    }
    qCInfo(lcVpn) << "[tunnel] the tunnel no longer works after a resume or a network change: reconnecting";
    co_await tunnel->reconnectAsync();
    if (!self)
        co_return;
    _checking = false;
    if (!tunnel)
        co_return;
    if (tunnel->isConnected())
        emit recovered();
    else if (tunnel->isFailed())
        emit failed(tunnel->errorMessage());
}

} // namespace torvel
