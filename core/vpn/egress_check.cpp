#include "core/vpn/egress_check.h"

#include "core/vpn/bounded_wait.h"
#include "core/vpn/tunnel_probes.h"

namespace torvel {

QCoro::Task<EgressCheck> checkEgress(QStringList urls, TunnelTimings timings)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0)
            co_await pauseFor(timings.egressPassPause);
        for (const QString &url : urls) {
            const auto body = co_await probeGet(QUrl(url), timings.probeConnect, timings.probeResponse);
            if (!body)
                continue;
            // Any answer proves the way out; when it happens to show our address, keep it.
            co_return EgressCheck{true, findIpv4(QString::fromUtf8(*body))};
        }
    }
    co_return EgressCheck{};
}

QCoro::Task<std::optional<QString>> lookUpExitIp(QStringList urls, TunnelTimings timings,
                                                 std::function<bool()> stillWanted)
{
    for (const QString &url : urls) {
        const auto body = co_await probeGet(QUrl(url), timings.probeConnect, timings.probeResponse,
                                            QByteArrayLiteral("curl/8"));
        if (!stillWanted())
            co_return std::nullopt;
        if (!body)
            continue;
        if (const auto ip = findIpv4(QString::fromUtf8(*body).trimmed()))
            co_return ip;
    }
    co_return std::nullopt;
}

} // namespace torvel
