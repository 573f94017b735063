#pragma once

#include <QPointer>

#include <QCoroTask>

namespace torvel {

class SessionController;
class TunnelController;

// "启动后自动连接": once the start has restored the stored sign-in and the last node with its
// routing mode (`lastNodeLoaded`), connects the way the home screen's button does. Does nothing
// when there is no stored sign-in, or when the tunnel is no longer idle by then (the user or the
// command line got there first).
QCoro::Task<void> connectOnStart(QPointer<SessionController> session, QPointer<TunnelController> tunnel,
                                 QCoro::Task<void> lastNodeLoaded);

} // namespace torvel
