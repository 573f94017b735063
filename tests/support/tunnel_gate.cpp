#include "tunnel_gate.h"

#include <QTcpSocket>

#include <net/if.h>

namespace torvel::test {

bool interfaceExists(const QString &name)
{
    return ::if_nametoindex(name.toLocal8Bit().constData()) != 0;
}

TunnelGate::TunnelGate(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , _targetPort(targetPort)
{
    connect(&_server, &QTcpServer::newConnection, this, &TunnelGate::accept);
    _watch.setInterval(20);
    connect(&_watch, &QTimer::timeout, this, &TunnelGate::check);
}

TunnelGate::~TunnelGate()
{
    closeAll();
}

bool TunnelGate::listen()
{
    return _server.listen(QHostAddress::LocalHost, 0);
}

void TunnelGate::throughAdapter(const QString &interfaceName)
{
    _adapter = interfaceName;
    _watch.start();
    check();
}

void TunnelGate::open()
{
    _adapter.clear();
    _watch.stop();
}

bool TunnelGate::passing() const
{
    return _adapter.isEmpty() || interfaceExists(_adapter);
}

void TunnelGate::check()
{
    if (!passing())
        closeAll();
}

void TunnelGate::closeAll()
{
    for (const QPointer<QTcpSocket> &s : std::as_const(_sockets)) {
        if (s) {
            s->abort();
            s->deleteLater();
            ++_cut;
        }
    }
    _sockets.clear();
}

void TunnelGate::accept()
{
    while (QTcpSocket *client = _server.nextPendingConnection()) {
        if (!passing()) {
            ++_refused;
            client->abort();
            client->deleteLater();
            continue;
        }
        auto *upstream = new QTcpSocket(this);
        client->setParent(this);
        _sockets << client << upstream;
        // Bytes from either side go to the other; either side closing closes both.
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] {
            if (client->bytesAvailable())
                upstream->write(client->readAll());
        });
        auto closeBoth = [client, upstream] {
            client->disconnectFromHost();
            upstream->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, upstream, closeBoth);
        connect(upstream, &QTcpSocket::disconnected, client, closeBoth);
        connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
        upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
    }
}

} // namespace torvel::test
