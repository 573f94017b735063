#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace torvel {

class SessionController;
class TunnelController;

// The answer to one command from the command line: the process's exit code, a line for its
// standard output and a worded reason for its standard error.
struct RemoteReply {
    int exitCode = 0;
    QString output;
    QString error;
};

// Carries out the command line's verbs on the running program's tunnel, the way the home screen's
// controls do, and answers once the tunnel has settled: "status", "connect" (optional node code),
// "disconnect", "mode" (smart, global or direct).
class RemoteControl : public QObject {
    Q_OBJECT
public:
    RemoteControl(SessionController *session, TunnelController *tunnel, QObject *parent = nullptr);

    QCoro::Task<RemoteReply> run(QString verb, QString argument);

private:
    QCoro::Task<RemoteReply> connectTunnel(QString nodeCode);
    QCoro::Task<RemoteReply> disconnectTunnel();
    QCoro::Task<RemoteReply> changeMode(QString mode);
    // Waits while the sign-in is being restored and while the tunnel is connecting or
    // disconnecting; false when the program went away meanwhile.
    QCoro::Task<bool> settled();
    // settled() after an await that may have outlived this object.
    static QCoro::Task<bool> settledAfter(QPointer<RemoteControl> self);
    RemoteReply status(int exitCode = 0, QString error = {}) const;
    RemoteReply failure(QString error) const;

    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
};

} // namespace torvel
