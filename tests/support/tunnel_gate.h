#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace torvel::test {

// A TCP relay on 127.0.0.1 in front of a local service. The stand-in core carries no traffic, so
// a test that needs "the service is reached through the tunnel" puts this gate between client and
// service and calls throughAdapter(): from then on connections pass only while the named network
// interface exists. When it disappears (the core died) every relayed connection is cut and new
// ones are closed at once, as a dead tunnel would do to the client's requests.
class TunnelGate : public QObject {
    Q_OBJECT
public:
    explicit TunnelGate(quint16 targetPort, QObject *parent = nullptr);
    ~TunnelGate() override;

    bool listen();
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void throughAdapter(const QString &interfaceName);
    void open();  // no adapter needed any more
    bool passing() const;

    int refused() const { return _refused; }
    int cut() const { return _cut; }

private:
    void accept();
    void check();
    void closeAll();

    quint16 _targetPort;
    QTcpServer _server;
    QTimer _watch;
    QString _adapter;
    QList<QPointer<QTcpSocket>> _sockets;
    int _refused = 0;
    int _cut = 0;
};

// Whether a network interface of this name exists in this process's namespace.
bool interfaceExists(const QString &name);

} // namespace torvel::test
