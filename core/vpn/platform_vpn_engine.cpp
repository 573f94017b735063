#include "core/vpn/platform_vpn_engine.h"

#include "core/vpn/engine_host_windows.h"

#include "core/storage/app_dirs.h"

namespace torvel {

WindowsVpnEngine::WindowsVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings,
                                   QObject *parent)
    : CoreVpnEngine(std::make_unique<WindowsEngineHost>(runner, hostTimings), std::move(options), parent)
{
}

EngineOptions defaultEngineOptions()
{
    EngineOptions options;
    options.dataDir = appDataDir();
    options.document = CoreDocumentSettings::fromAppSettings();
    return options;
}

} // namespace torvel
