#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace torvel {

// The facts a support desk asks first, gathered when a diagnostics export is made.
struct DiagnosticFacts {
    QDateTime createdAt;
    QString programVersion;
    QString systemName;                  // name and version of the operating system
    QString dataFolder;
    QString routingMode;                 // "smart", "global" or "direct"
    QString lastNodeCode;                // empty when no node was ever used
    QString tunnelState;                 // "idle", "connected", ...
    std::optional<qint64> configVersion; // none before any configuration document
    QString configSource;                // "builtin", "cache" or "network"
    std::optional<QString> coreVersion;  // none when the core did not answer
};

// "summary.txt" of the export: one "label: value" line per fact, "—" for what is unknown.
QString diagnosticSummary(const DiagnosticFacts &facts);

} // namespace torvel
