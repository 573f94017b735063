#include "core/vpn/tunnel_keeper.h"

#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_controller.h"
#include "core/vpn/tunnel_recheck.h"

namespace torvel {

TunnelKeeper::TunnelKeeper(TunnelController *tunnel, ConnectivityEvents *events, QString dataDir, QObject *parent)
    : QObject(parent),
      _autoReconnect(new AutoReconnect(tunnel, std::move(dataDir), this)),
      _recheck(new TunnelRecheck(tunnel, events, this))
{
    connect(tunnel, &TunnelController::tunnelLost, this, &TunnelKeeper::ended);
    connect(_recheck, &TunnelRecheck::failed, this, &TunnelKeeper::ended);
    connect(_recheck, &TunnelRecheck::recovered, this, &TunnelKeeper::recovered);
    connect(_autoReconnect, &AutoReconnect::recovered, this, &TunnelKeeper::recovered);
}

void TunnelKeeper::ended(const QString &reason)
{
    emit notice(reason);
    _autoReconnect->tunnelEnded();
}

void TunnelKeeper::recovered()
{
    emit notice(recoveredText());
}

} // namespace torvel
