#include "core/net/transport_error.h"

namespace torvel {

Failure::Failure(QString text) : _text(std::move(text)), _what(_text.toUtf8()) {}

QString TransportError::textFor(Kind kind, const QString &detail)
{
    QString base;
    switch (kind) {
    case Kind::Tls:
        base = QStringLiteral("HandshakeException: Handshake error in client (certificate verify failed)");
        break;
    case Kind::Timeout:
        base = QStringLiteral("TimeoutException: request timeout");
        break;
    case Kind::HostLookup:
        base = QStringLiteral("SocketException: Failed host lookup (no address associated with hostname)");
        break;
    case Kind::Refused:
        base = QStringLiteral("SocketException: Connection refused");
        break;
    case Kind::Reset:
        base = QStringLiteral("SocketException: Connection reset by peer");
        break;
    case Kind::Closed:
        base = QStringLiteral("HttpException: Connection closed before full response was received");
        break;
    case Kind::Unreachable:
        base = QStringLiteral("SocketException: Network is unreachable");
        break;
    case Kind::Format:
        base = QStringLiteral("FormatException: Unexpected response body");
        break;
    case Kind::TooLarge:
        base = QStringLiteral("FormatException: Response body too large");
        break;
    case Kind::Protocol:
        base = QStringLiteral("HttpException: Invalid HTTP response");
        break;
    }
    return detail.isEmpty() ? base : base + QStringLiteral(" (") + detail + QLatin1Char(')');
}

TransportError::TransportError(Kind kind, QString detail, QUrl url)
    : Failure(textFor(kind, detail)), _kind(kind), _url(std::move(url))
{
}

StateError::StateError(QString message)
    : Failure(QStringLiteral("Bad state: ") + message), _message(std::move(message))
{
}

TypeFailure::TypeFailure(QString message) : Failure(QStringLiteral("TypeError: ") + message) {}

} // namespace torvel
