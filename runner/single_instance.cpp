#include "runner/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace torvel::shell {

QString SingleInstance::defaultKey()
{
    // Per user: the home folder identifies the user on every platform without a system call.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("TorvelVPN-") + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), _key(std::move(key))
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show")) {
                    socket->write("ok");
                    socket->flush();
                    emit activationRequested();
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    _lock = std::make_unique<QLockFile>(QDir::temp().filePath(_key + QStringLiteral(".lock")));
    _lock->setStaleLockTime(0);  // only a dead owner makes it stale
    if (!_lock->tryLock(0))
        return false;
    QLocalServer::removeServer(_key);  // a socket left by a crashed run
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    _server.listen(_key);
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("show");
    socket.flush();
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().contains("ok");
}

} // namespace torvel::shell
