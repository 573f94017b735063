#include "core/net/transport_policy.h"

#include <QHostAddress>

namespace torvel {

bool isSecureOrLocal(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
#ifdef TORVEL_ALLOW_PLAIN_HTTP
    return true;
#else
    const QString host = url.host().toLower();
    return host == u"localhost" || QHostAddress(host).isLoopback();
#endif
}

} // namespace torvel
