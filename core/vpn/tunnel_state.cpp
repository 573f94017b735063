#include "core/vpn/tunnel_state.h"

#include <QMetaEnum>

namespace torvel {

QString tunnelStateText(TunnelState state)
{
    const QMetaEnum meta = QMetaEnum::fromType<TunnelState>();
    const char *key = meta.valueToKey(static_cast<int>(state));
    return QStringLiteral("TunnelState.") + QString::fromLatin1(key ? key : "idle");
}

} // namespace torvel
