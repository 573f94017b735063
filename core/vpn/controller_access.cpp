#include "core/vpn/controller_access.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

#include <sodium.h>

#include <stdexcept>

namespace torvel {

ControllerAccess ControllerAccess::choose(const QString &addressOverride, const QString &secretOverride)
{
    return {addressOverride.isEmpty() ? freeLoopbackAddress() : addressOverride,
            secretOverride.isEmpty() ? freshSecret() : secretOverride};
}

QString ControllerAccess::freshSecret()
{
    // sodium_init is idempotent and thread-safe; a negative answer means no usable random source.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    QByteArray bits(16, Qt::Uninitialized);
    randombytes_buf(bits.data(), static_cast<size_t>(bits.size()));
    const QString secret = QString::fromLatin1(bits.toHex());
    sodium_memzero(bits.data(), static_cast<size_t>(bits.size()));
    return secret;
}

QString ControllerAccess::freeLoopbackAddress()
{
    // The port is handed back before the core binds it; the window is a few hundred milliseconds
    // and a loss only fails that one attempt, which the engine then repeats with a new port.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace torvel
