#include "core/vpn/connect_on_start.h"

#include "core/net/api_client.h"  // the session's header reaches it through an inline accessor
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"

#include <QCoroSignal>
#include <QCoroTimer>

namespace torvel {

QCoro::Task<void> connectOnStart(QPointer<SessionController> session, QPointer<TunnelController> tunnel,
                                 QCoro::Task<void> lastNodeLoaded)
{
    co_await lastNodeLoaded;
    // The start restores everything without waiting; the connect begins once it has run its course
    // and the event loop turns, so the screens and the tray are there to show it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The session lives for the whole run, so waiting on it cannot outlive it.
    while (session && session->isRestoring())
        co_await qCoro(session.data(), &SessionController::changed);
    if (!session || !tunnel || !session->isLoggedIn() || !tunnel->isIdle() || tunnel->isClosed())
        co_return;
    co_await tunnel->autoConnectAsync();
}

} // namespace torvel
