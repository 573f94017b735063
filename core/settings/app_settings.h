#pragma once

#include <QString>
#include <QStringList>

namespace torvel {

// Values the product ships with, each overridable through an environment variable so that tests
// and the demo never touch the user's real data folder or any outside address.
//
//   TORVEL_API_BASE_URL          service REST API base, no trailing slash
//   TORVEL_EGRESS_URLS           comma-separated egress probe URLs, tried in order
//   TORVEL_EXIT_IP_URLS          comma-separated exit-address URLs, tried in order
//   TORVEL_CONTROLLER_ADDRESS    core controller API host:port (default: a free loopback port per start)
//   TORVEL_CONTROLLER_SECRET     core controller bearer secret (default: a fresh random one per start)
//   TORVEL_REALITY_SNI           REALITY server name used when the service gives none
//   TORVEL_SMART_PROXY_SUFFIXES  comma-separated domain suffixes always proxied in smart mode
//   TORVEL_DATA_DIR              per-user data folder (skips the platform lookup)
//   TORVEL_CORE_DIR              folder holding the core executable (searched first)
struct AppSettings {
    QString apiBaseUrl;
    QStringList egressUrls;
    QStringList exitIpUrls;
    QString controllerAddress;
    QString controllerSecret;
    QString realityServerName;
    QStringList smartProxySuffixes;
    QString dataDirOverride;
    QString coreDirOverride;

    // Compiled defaults with the environment applied.
    static AppSettings fromEnvironment();
    // Compiled defaults only.
    static AppSettings defaults();
};

// The settings of this run, read once from the environment on first use.
const AppSettings &appSettings();

} // namespace torvel
