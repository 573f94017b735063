#pragma once

#include "core/vpn/platform_vpn_engine.h"

namespace torvel {

// The engine wired to the Linux host operations ("sing-box", kernel TUN, `ip`).
class LinuxVpnEngine final : public CoreVpnEngine {
    Q_OBJECT
public:
    LinuxVpnEngine(ProcessRunner &runner, EngineOptions options, HostTimings hostTimings = {},
                   QObject *parent = nullptr);
};

} // namespace torvel
