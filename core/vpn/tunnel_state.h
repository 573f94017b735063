#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The connection state every connection screen shows. Kept in its own namespace so that QML sees
// it as the enumeration type "TunnelState" (TunnelState.connected, ...).
namespace tunnel_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(TunnelState)

enum TunnelState {
    idle,
    connecting,
    connected,
    disconnecting,
    failed,
};
Q_ENUM_NS(TunnelState)

} // namespace tunnel_state

using TunnelState = tunnel_state::TunnelState;

// "TunnelState." followed by the member name, e.g. "TunnelState.connected".
QString tunnelStateText(TunnelState state);

} // namespace torvel
