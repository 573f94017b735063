#pragma once

#include "runner/command_verbs.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

class QLocalSocket;

namespace torvel {
struct RemoteReply;
}

namespace torvel::runner {

// One running program per user. The first start holds a lock file (QLockFile, which also clears
// the lock of a crashed run) and listens on a local socket that only the same user may use; a
// later start finds the lock taken, asks the first one over the socket to bring its window to the
// front, and ends. Without it a second start's orphan cleanup would kill the first one's core.
// The same socket carries the command line's commands (see instance_messages.h).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using CommandHandler = std::function<QCoro::Task<RemoteReply>(RemoteCommand)>;

    // `key` names the lock and the socket; the default is per user.
    explicit SingleInstance(QString key = defaultKey(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one (and now serves activation requests).
    bool acquire();
    // Asks the running instance to show its window; true when it answered.
    bool activateRunning(int timeoutMs = 2000);
    // Carries out the commands that arrive; without a handler they are refused.
    void setCommandHandler(CommandHandler handler) { _commands = std::move(handler); }

    // The full path or pipe name of the socket (for its permissions).
    QString serverPath() const { return _server.fullServerName(); }

    static QString defaultKey();

signals:
    void activationRequested();

private:
    bool takeOverOwnNumber();
    void accept(QLocalSocket *socket);
    void serve(QLocalSocket *socket, const QByteArray &line);

    QString _key;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer _server;
    CommandHandler _commands;
};

} // namespace torvel::runner
