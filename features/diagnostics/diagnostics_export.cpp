#include "features/diagnostics/diagnostics_export.h"

#include "core/config/config_repository.h"
#include "core/logging/log_categories.h"
#include "core/logging/program_log.h"
#include "core/platform/process_runner.h"
#include "core/platform/program_version.h"
#include "core/storage/app_dirs.h"
#include "core/vpn/core_version.h"
#include "core/vpn/tunnel_controller.h"
#include "features/diagnostics/diagnostic_summary.h"
#include "services/screen_services.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace torvel {

namespace {

constexpr qint64 kCoreDocumentLimit = 1024 * 1024;

// The document the last run wrote, when this run has not written one yet.
std::optional<QString> coreDocumentOnDisk()
{
    const QString path = appDataFile(QStringLiteral("singbox-windows.json"));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return QString::fromUtf8(readTail(path, kCoreDocumentLimit));
}

QString systemName()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion() + QLatin1Char(')');
}

} // namespace

DiagnosticsExport::DiagnosticsExport(QObject *parent)
    : QObject(parent), _tunnel(ScreenServices::instance()->tunnel()), _repository(ScreenServices::instance()->config()),
      _runner(&systemProcessRunner()), _chooser(chooseSaveFile)
{
}

QString DiagnosticsExport::defaultFileName(const QDateTime &localTime)
{
    return QStringLiteral("TorvelVPN-诊断-") + localTime.toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".zip");
}

QString DiagnosticsExport::defaultFolder()
{
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void DiagnosticsExport::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    emit changed();
}

void DiagnosticsExport::start()
{
    if (_busy)
        return;
    _run();
}

QCoro::Task<void> DiagnosticsExport::_run()
{
    QPointer<DiagnosticsExport> self(this);
    setBusy(true);
    const QString suggested = QDir(defaultFolder()).filePath(defaultFileName(QDateTime::currentDateTime()));
    const std::optional<QString> chosen =
        co_await _chooser(QStringLiteral("导出诊断日志"), suggested, QStringLiteral("Zip 压缩包 (*.zip)"));
    if (!self)
        co_return;
    if (chosen && !chosen->isEmpty())
        co_await exportTo(*chosen);
    if (self)
        setBusy(false);
}

QCoro::Task<DiagnosticSources> DiagnosticsExport::gather()
{
    QPointer<DiagnosticsExport> self(this);
    QPointer<TunnelController> tunnel(_tunnel);
    DiagnosticSources sources;
    DiagnosticFacts facts;
    facts.createdAt = QDateTime::currentDateTime();
    facts.programVersion = programVersion();
    facts.systemName = systemName();
    facts.dataFolder = QDir::toNativeSeparators(appDataDir());
    if (_repository && _repository->state()) {
        facts.configVersion = _repository->state()->config.version();
        facts.configSource = _repository->sourceName();
    }
    sources.programLogs = ProgramLog::files();
    sources.trayLog = trayLogPath();
    VpnEngine *engine = tunnel ? tunnel->engine() : nullptr;
    if (tunnel) {
        facts.routingMode = tunnel->routingMode();
        facts.tunnelState = tunnel->stateName();
        facts.lastNodeCode = tunnel->lastNode() ? tunnel->lastNode()->code : tunnel->nodeCode();
    }
    if (engine) {
        // The engine lives as long as the program, so awaiting it is safe.
        sources.engineLogs = engine->logFiles();
        sources.coreDocument = co_await engine->lastConfig();
        sources.stepLog = co_await engine->getStepLog();
        if (self && _runner)
            facts.coreVersion = co_await queryCoreVersion(*_runner, engine->coreExecutable());
    }
    if (!sources.coreDocument)
        sources.coreDocument = coreDocumentOnDisk();
    sources.summary = diagnosticSummary(facts);
    co_return sources;
}

QCoro::Task<bool> DiagnosticsExport::exportTo(QString path)
{
    QPointer<DiagnosticsExport> self(this);
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    const DiagnosticSources sources = co_await gather();
    if (!self)
        co_return false;
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly))
        failure = QStringLiteral("无法写入所选位置，请换一个文件夹");
    else if (file.write(buildDiagnosticArchive(sources)) < 0 || !file.commit())
        failure = QStringLiteral("文件未能保存完整，请检查磁盘空间后重试");
    if (!failure.isEmpty()) {
        qCWarning(lcUi).noquote() << "diagnostics export failed:" << file.errorString();
        emit notice(QStringLiteral("导出失败：") + failure);
        co_return false;
    }
    qCInfo(lcUi) << "diagnostics exported";
    emit notice(QStringLiteral("诊断日志已导出：") + QFileInfo(path).fileName());
    co_return true;
}

} // namespace torvel
