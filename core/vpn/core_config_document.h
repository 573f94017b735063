#pragma once

#include "core/vpn/vpn_engine.h"

#include <QString>
#include <QStringList>

namespace torvel {

// Values the core configuration document takes from the engine settings.
struct CoreDocumentSettings {
    QString controllerAddress;
    QString controllerSecret;
    QString realityServerName;
    QStringList smartProxySuffixes;

    // The settings of this run (controller, REALITY server name and smart suffixes).
    static CoreDocumentSettings fromAppSettings();
};

// The adapter names of the first attempt and of the attempt after a repair.
inline constexpr auto kFirstAdapterName = "torvel-tun";
inline constexpr auto kRepairAdapterName = "torvel-tun2";
// File name of the document inside the data folder.
inline constexpr auto kCoreConfigFileName = "singbox-windows.json";

// Builds the core's configuration document. Pure: reads only its arguments.
namespace core_document {

// The whole document for one attempt with the given adapter name.
Json buildConfig(const TunnelConfig &config, const QString &adapterName,
                 const CoreDocumentSettings &settings);
// The proxy outbound ("tag": "proxy"). For WireGuard this is the endpoint object.
Json outbound(const TunnelConfig &config, const CoreDocumentSettings &settings);
// The route section for a routing mode (exact, case-sensitive comparison).
Json buildRoute(const QString &routingMode, const CoreDocumentSettings &settings);
// Serialised with two-blank indentation, as written to disk.
QString serialize(const Json &document);

} // namespace core_document

} // namespace torvel
