#include "closed_port.h"

#include <QHostAddress>
#include <QTcpServer>

namespace torvel::test {

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace torvel::test
