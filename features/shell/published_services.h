#pragma once

#include "core/net/api_client.h"
#include "app/app_services.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"

#include <QVariant>

namespace torvel {

// The services the composition root publishes on AppServices, read by property name so that a
// screen built before they are published (or in a test without a root) simply gets none.
inline SessionController *publishedSession()
{
    return qobject_cast<SessionController *>(AppServices::instance()->property("session").value<QObject *>());
}

inline TunnelController *publishedTunnel()
{
    return qobject_cast<TunnelController *>(AppServices::instance()->property("tunnel").value<QObject *>());
}

} // namespace torvel
