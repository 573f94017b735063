#include "core/vpn/tunnel_state.h"

#include <QMetaEnum>

namespace torvel {

QString tunnelStateName(TunnelState state)
{
    const QMetaEnum meta = QMetaEnum::fromType<TunnelState>();
    const char *key = meta.valueToKey(static_cast<int>(state));
    return QString::fromLatin1(key ? key : "idle");
}

QString tunnelStateText(TunnelState state)
{
    return QStringLiteral("TunnelState.") + tunnelStateName(state);
}

} // namespace torvel
