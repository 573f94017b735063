#pragma once

#include "core/vpn/vpn_engine.h"

#include <QString>

#include <optional>

namespace torvel {

// The node the service's connect answer names (its "node" object); the name falls back to the code.
struct AnsweredNode {
    std::optional<QString> code, name, region, description;
};
AnsweredNode answeredNode(const Json &answer);

// The tunnel the service's connect answer describes, for the engine. The client address a
// WireGuard answer assigns goes to `clientAddress` (reset for other protocols), even when the
// answer turns out malformed afterwards. A malformed answer throws a StateError that names the
// configuration, so that the user is told to pick another protocol or node rather than shown
// the raw text.
TunnelConfig tunnelConfigFrom(const Json &answer, const QString &protocol, const QString &routingMode,
                              const std::optional<QString> &wireguardPrivateKey,
                              std::optional<QString> &clientAddress);

} // namespace torvel
