#include "core/vpn/tunnel_status.h"

#include <algorithm>

namespace torvel {

void TunnelStatus::markStepStart()
{
    stepStartedAt = QDateTime::currentDateTime();
    stepClock.start();
}

std::chrono::milliseconds TunnelStatus::holdLeft(std::chrono::milliseconds hold) const
{
    if (!stepStartedAt.isValid() || !stepClock.isValid())
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<qint64>(0, hold.count() - stepClock.elapsed()));
}

} // namespace torvel
