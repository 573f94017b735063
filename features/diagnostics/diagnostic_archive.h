#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// What a diagnostics export gathers; files that do not exist are left out.
struct DiagnosticSources {
    QStringList programLogs;               // newest first
    QStringList engineLogs;                // newest first
    QString trayLog;
    std::optional<QString> coreDocument;   // the last core configuration document, as written
    std::optional<QString> stepLog;        // the core's standard-error tail of the last connect
    QString summary;
};

// The archive's members:
//   summary.txt
//   logs/<file name>           every program, engine and tray log file (the last 8 MiB of each)
//   core/singbox-windows.json  the core document, credentials masked as in a diagnostic ticket
//   core/step-log.txt          the step log, or "(无)"
// Every text passes the log masking too, so no credential of any kind leaves the machine.
QByteArray buildDiagnosticArchive(const DiagnosticSources &sources);

// The last `limit` bytes of a text file from the start of a line; empty when unreadable.
QByteArray readTail(const QString &path, qint64 limit);

} // namespace torvel
