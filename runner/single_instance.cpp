#include "runner/single_instance.h"

#include "runner/instance_messages.h"
#include "runner/peer_user.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>

namespace torvel::runner {

namespace {

const QString kShow = QStringLiteral("show");

// Runs one command and writes its reply, unless the asker hung up meanwhile.
QCoro::Task<void> answer(QPointer<QLocalSocket> socket, QCoro::Task<RemoteReply> work)
{
    const RemoteReply reply = co_await std::move(work);
    if (!socket)
        co_return;
    socket->write(encodeReply(reply));
    socket->flush();
}

} // namespace

QString SingleInstance::defaultKey()
{
    // Per user: the home folder identifies the user on every platform without a system call.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("TorvelVPN-") + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), _key(std::move(key))
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection())
            accept(socket);
    });
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::accept(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        bool overflow = false;
        while (const std::optional<QByteArray> line = takeLine(*buffer, overflow))
            serve(socket, *line);
        if (overflow)
            socket->abort();
    });
}

void SingleInstance::serve(QLocalSocket *socket, const QByteArray &line)
{
    const std::optional<RemoteCommand> command = decodeRequest(line);
    if (command && command->verb == kShow) {
        socket->write(encodeReply({}));
        socket->flush();
        emit activationRequested();
        return;
    }
    if (!command || !_commands) {
        socket->write(encodeReply({1, {}, QStringLiteral("程序无法执行这个命令")}));
        socket->flush();
        return;
    }
    answer(QPointer<QLocalSocket>(socket), _commands(*command));
}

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
    socket.write(encodeRequest({kShow, {}}));
    socket.flush();
    QByteArray buffer;
    bool overflow = false;
    while (socket.waitForReadyRead(timeoutMs)) {
        buffer += socket.readAll();
        if (const std::optional<QByteArray> line = takeLine(buffer, overflow))
            return decodeReply(*line).has_value();
        if (overflow)
            return false;
    }
    return false;
}

} // namespace torvel::runner
