#pragma once

#include "core/vpn/tunnel_timings.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace torvel {

// Where a tunnel's way out is proven and its exit address looked up (the settings' defaults,
// loopback addresses in tests).
struct ProbeEndpoints {
    QStringList egress;
    QStringList exitIp;
};

struct EgressCheck {
    bool reached = false;
    std::optional<QString> exitIp;  // when the answer that proved the way out shows an address
};

// Proves the way out: the egress URLs in order, in two passes with a pause between them; any
// HTTP answer proves it.
QCoro::Task<EgressCheck> checkEgress(QStringList urls, TunnelTimings timings);

// The exit address from the first exit-address URL whose answer holds one. `stillWanted` is asked
// after every answer: once it says no (the tunnel was torn down or replaced), the lookup ends
// without an address.
QCoro::Task<std::optional<QString>> lookUpExitIp(QStringList urls, TunnelTimings timings,
                                                 std::function<bool()> stillWanted);

} // namespace torvel
