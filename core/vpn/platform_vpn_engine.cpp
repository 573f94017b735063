#include "core/vpn/platform_vpn_engine.h"

#include "core/platform/process_runner.h"
#include "core/vpn/engine_host_linux.h"
#include "core/vpn/engine_host_windows.h"

#include "core/storage/app_dirs.h"

namespace torvel {

WindowsVpnEngine::WindowsVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings,
                                   QObject *parent)
    : CoreVpnEngine(std::make_unique<WindowsEngineHost>(runner, hostTimings), std::move(options), parent)
{
}

LinuxVpnEngine::LinuxVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings,
                               QObject *parent)
    : CoreVpnEngine(std::make_unique<LinuxEngineHost>(runner, hostTimings), std::move(options), parent)
{
}

EngineOptions defaultEngineOptions()
{
    EngineOptions options;
    options.dataDir = appDataDir();
    options.document = CoreDocumentSettings::fromAppSettings();
    return options;
}

std::unique_ptr<CoreVpnEngine> createPlatformVpnEngine(QObject *parent)
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsVpnEngine>(systemProcessRunner(), defaultEngineOptions(), HostTimings{}, parent);
#else
    return std::make_unique<LinuxVpnEngine>(systemProcessRunner(), defaultEngineOptions(), HostTimings{}, parent);
#endif
}

} // namespace torvel
