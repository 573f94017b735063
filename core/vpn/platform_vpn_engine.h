#pragma once

#include "core/vpn/core_vpn_engine.h"

#include <memory>

namespace torvel {

class ProcessRunner;

// The engine wired to the Windows host operations ("sing-box.exe", wintun, PowerShell).
class WindowsVpnEngine final : public CoreVpnEngine {
    Q_OBJECT
public:
    WindowsVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings = {},
                     QObject *parent = nullptr);
};

// Default options of this run: the data folder and the settings of the document.
EngineOptions defaultEngineOptions();

// The engine for the operating system this program runs on, with the real process runner and
// the settings of this run. The composition root creates exactly one and calls cleanupOrphans().
// Each system's file (platform_vpn_engine_win.cpp, platform_vpn_engine_linux.cpp) defines it.
std::unique_ptr<CoreVpnEngine> createPlatformVpnEngine(QObject *parent = nullptr);

} // namespace torvel
