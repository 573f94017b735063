#include "core/vpn/tunnel_probes.h"

#include "core/vpn/timed_tcp_connect.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <QCoroNetworkReply>

#include <memory>

namespace torvel {

std::optional<QString> findIpv4(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\b(\\d{1,3}(?:\\.\\d{1,3}){3})\\b"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QCoro::Task<std::optional<QByteArray>> probeGet(QUrl url, std::chrono::milliseconds connectLimit,
                                                std::chrono::milliseconds responseLimit,
                                                QByteArray userAgent)
{
    // A client of its own per probe: once the tunnel is up, a pooled connection opened before it
    // would not prove anything about the tunnel.
    auto http = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(std::max(connectLimit, responseLimit).count()));
    if (!userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    QNetworkReply *reply = http->get(request);
    const bool finished = co_await qCoro(reply).waitForFinished(connectLimit + responseLimit);
    std::optional<QByteArray> body;
    if (!finished) {
        reply->abort();
    } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        body = reply->readAll();
    }
    // Closing the client also drops its connections; the reply goes with it.
    reply->deleteLater();
    http.release()->deleteLater();
    co_return body;
}

QCoro::Task<std::optional<int>> tcpConnectMillis(QString host, int port, std::chrono::milliseconds limit)
{
    return timed_tcp_connect::measure(std::move(host), port, limit);
}

} // namespace torvel
