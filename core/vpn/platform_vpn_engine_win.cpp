#include "core/vpn/platform_vpn_engine.h"

#include "core/platform/process_runner.h"

namespace torvel {

std::unique_ptr<CoreVpnEngine> createPlatformVpnEngine(QObject *parent)
{
    return std::make_unique<WindowsVpnEngine>(systemProcessRunner(), defaultEngineOptions(), HostTimings{}, parent);
}

} // namespace torvel
