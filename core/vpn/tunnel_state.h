#pragma once

#include <QObject>
#include <QString>

namespace torvel {

// The connection state every connection screen shows. Its own namespace carries the meta data
// for the text form. QML cannot reach lower-case enumeration members, so screens read the
// controller's state through its boolean properties (connected, failed, ...) or stateName.
namespace tunnel_state {
Q_NAMESPACE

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

// The member name, e.g. "connected".
QString tunnelStateName(TunnelState state);
// "TunnelState." followed by the member name, e.g. "TunnelState.connected".
QString tunnelStateText(TunnelState state);

} // namespace torvel
