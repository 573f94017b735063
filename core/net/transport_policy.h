#pragma once

#include <QUrl>

namespace torvel {

// Where the client may send requests: https anywhere, plain http only to this machine (the local
// reference service, tests). A developer build configured with TORVEL_ALLOW_PLAIN_HTTP lifts the
// rule for services elsewhere on the network. Certificate errors are never ignored anywhere: no
// request of the client connects to sslErrors or calls ignoreSslErrors.
bool isSecureOrLocal(const QUrl &url);

} // namespace torvel
