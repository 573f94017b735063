#include "features/diagnostics/diagnostic_archive.h"

#include "core/logging/secret_mask.h"
#include "core/storage/zip_writer.h"
#include "core/vpn/diagnostic_ticket.h"

#include <QFile>
#include <QFileInfo>

namespace torvel {

namespace {

constexpr qint64 kLogTailBytes = 8 * 1024 * 1024;

QByteArray safeText(const QString &text) { return redactLogText(text).toUtf8(); }

void addLogFile(ZipWriter &zip, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    const QByteArray tail = readTail(path, kLogTailBytes);
    zip.add(QStringLiteral("logs/") + info.fileName(), safeText(QString::fromUtf8(tail)), info.lastModified());
}

} // namespace

QByteArray readTail(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= limit)
        return file.readAll();
    file.seek(size - limit);
    QByteArray tail = file.read(limit);
    // Start at a whole line (and so at a whole UTF-8 character).
    const qsizetype lineStart = tail.indexOf('\n');
    return lineStart < 0 ? tail : tail.mid(lineStart + 1);
}

QByteArray buildDiagnosticArchive(const DiagnosticSources &sources)
{
    ZipWriter zip;
    zip.add(QStringLiteral("summary.txt"), sources.summary.toUtf8());
    for (const QString &path : sources.programLogs + sources.engineLogs + QStringList{sources.trayLog})
        addLogFile(zip, path);
    const QString none = QStringLiteral("(无)");
    zip.add(QStringLiteral("core/singbox-windows.json"),
            sources.coreDocument ? safeText(maskCredentials(*sources.coreDocument)) : none.toUtf8());
    zip.add(QStringLiteral("core/step-log.txt"), sources.stepLog ? safeText(*sources.stepLog) : none.toUtf8());
    return zip.archive();
}

} // namespace torvel
