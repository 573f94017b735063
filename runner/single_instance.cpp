#include "runner/single_instance.h"

#include <QCoreApplication>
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
    if (!_lock->tryLock(0) && !takeOverOwnNumber())
        return false;
    QLocalServer::removeServer(_key);  // a socket left by a crashed run
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    _server.listen(_key);
    return true;
}

bool SingleInstance::takeOverOwnNumber()
{
    // Process numbers start over (after a reboot, and with every new Wine server), so a run that
    // was killed may have left a lock naming the very number this run has: a live program of the
    // same name in QLockFile's eyes. Removal fails while any holder, this process included, keeps
    // the lock, so only a truly stale lock goes.
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (!_lock->getLockInfo(&pid, &hostName, &appName) || pid != QCoreApplication::applicationPid())
        return false;
    return _lock->removeStaleLockFile() && _lock->tryLock(0);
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
