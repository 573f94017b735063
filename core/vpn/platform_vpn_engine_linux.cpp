#include "core/vpn/platform_vpn_engine_linux.h"

#include "core/platform/process_runner.h"
#include "core/vpn/engine_host_linux.h"

namespace torvel {

LinuxVpnEngine::LinuxVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings,
                               QObject *parent)
    : CoreVpnEngine(std::make_unique<LinuxEngineHost>(runner, hostTimings), std::move(options), parent)
{
}

std::unique_ptr<CoreVpnEngine> createPlatformVpnEngine(QObject *parent)
{
    return std::make_unique<LinuxVpnEngine>(systemProcessRunner(), defaultEngineOptions(), HostTimings{}, parent);
}

} // namespace torvel
