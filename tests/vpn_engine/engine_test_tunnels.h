#pragma once

#include "core/vpn/vpn_engine.h"

namespace torvel::test {

// Tunnels whose documents the real core (and devcore) accepts: valid UUID, keys and short id.
inline TunnelConfig vlessTunnel(const QString &mode = QStringLiteral("global"))
{
    TunnelConfig c;
    c.protocol = QStringLiteral("vless-reality");
    c.host = QStringLiteral("203.0.113.10");
    c.port = 443;
    c.routingMode = mode;
    c.params = {{"uuid", "6f1c2a52-3b0e-4b55-9a8e-3f0d2f2a9b11"},
                {"public_key", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"},
                {"short_id", "0123abcd"}};
    return c;
}

inline TunnelConfig wireguardTunnel()
{
    TunnelConfig c;
    c.protocol = QStringLiteral("wireguard");
    c.host = QStringLiteral("203.0.113.30");
    c.port = 51820;
    c.routingMode = QStringLiteral("global");
    c.params = {{"address", "10.7.0.2/32"}, {"dns", "10.7.0.1"}, {"mtu", 1380}, {"keepalive", 25},
                {"allowed_ips", "0.0.0.0/0"},
                {"server_public_key", "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA="},
                {"private_key", "AgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4fICE="}};
    return c;
}

} // namespace torvel::test
