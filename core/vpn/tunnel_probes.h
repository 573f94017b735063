#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace torvel {

// The first IPv4 address in a text (pattern \b(\d{1,3}(?:\.\d{1,3}){3})\b), or none.
std::optional<QString> findIpv4(const QString &text);

// One GET over a client of its own that is closed afterwards. Answers the body (UTF-8 bytes) when
// any HTTP response arrived, whatever its status; none when the request could not be sent or no
// answer came in time. `connectLimit` bounds the silence before the first bytes, `responseLimit`
// the wait for the answer after that.
QCoro::Task<std::optional<QByteArray>> probeGet(QUrl url, std::chrono::milliseconds connectLimit,
                                                std::chrono::milliseconds responseLimit,
                                                QByteArray userAgent = {});

// Milliseconds a bare TCP connection to host:port took, or none when it failed or took longer
// than `limit`; timed on a worker thread (see timed_tcp_connect.h). The socket is dropped as soon
// as it is connected.
QCoro::Task<std::optional<int>> tcpConnectMillis(QString host, int port, std::chrono::milliseconds limit);

} // namespace torvel
