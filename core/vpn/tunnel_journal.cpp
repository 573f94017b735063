#include "core/vpn/tunnel_journal.h"

#include "core/logging/log_categories.h"
#include "core/vpn/tunnel_controller.h"

namespace torvel {

TunnelJournal::TunnelJournal(TunnelController *tunnel, QObject *parent) : QObject(parent), _tunnel(tunnel)
{
    if (_tunnel)
        connect(_tunnel, &TunnelController::changed, this, &TunnelJournal::record);
}

void TunnelJournal::record()
{
    if (!_tunnel || _last == _tunnel->state())
        return;
    _last = _tunnel->state();
    QString line = QStringLiteral("tunnel %1: node=%2 protocol=%3 routing=%4")
                       .arg(tunnelStateName(*_last), _tunnel->nodeCode(), _tunnel->protocol(), _tunnel->routingMode());
    if (*_last == TunnelState::failed)
        line += QStringLiteral(" error=") + _tunnel->errorMessage();
    qCInfo(lcVpn).noquote() << line;
}

} // namespace torvel
