#include "core/vpn/engine_host_windows.h"

#include "core/platform/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#ifdef Q_OS_WIN
#include "core/vpn/core_job_win.h"
#endif

namespace torvel {

namespace {

// The job object of this run; only Windows has one (elsewhere this host runs under tests only).
bool systemCoreJob(qint64 pid)
{
#ifdef Q_OS_WIN
    return win::addToKillOnCloseJob(static_cast<unsigned long>(pid));
#else
    Q_UNUSED(pid);
    return false;
#endif
}

const QString kExe = QString::fromUtf8("sing-box.exe");

// Console programs answer in the system's code page.
QString text(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}



const QStringList kWhoamiArgs{QStringLiteral("/groups")};
const QStringList kNetshArgs{QStringLiteral("interface"), QStringLiteral("show"), QStringLiteral("interface")};
const QStringList kTaskkillArgs{QStringLiteral("/F"), QStringLiteral("/IM"), QStringLiteral("sing-box.exe")};
const QStringList kTasklistArgs{QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq sing-box.exe")};

QStringList powershellArgs(const QString &script)
{
    return {QString::fromUtf8("-NoProfile"), QString::fromUtf8("-Command"), script};
}

// One of the device scripts, with their time limit.
QCoro::Task<ProcessResult> runScript(ProcessRunner &runner, const HostTimings &timings, const QString &script)
{
    return runner.run(QString::fromUtf8("powershell"), powershellArgs(script), timings.powershell);
}

} // namespace

WindowsEngineHost::WindowsEngineHost(ProcessRunner &runner, HostTimings timings, QStringList candidateFolders,
                                     CoreJob coreJob)
    : SystemEngineHost(runner, timings, std::move(candidateFolders)),
      _coreJob(coreJob ? std::move(coreJob) : CoreJob(systemCoreJob))
{
}

QString WindowsEngineHost::coreExecutableName() const
{
    return kExe;
}

QString WindowsEngineHost::missingCoreMessage() const
{
    return QString::fromUtf8("未找到 sing-box.exe（应与 wintun.dll 一同放在应用 bin 目录）");
}

QString WindowsEngineHost::adapterFailureMessage(const QString &) const
{
    return adapterFailureText(QString::fromUtf8("%APPDATA%\\com.halvarn\\TorvelVPN\\winbox.log"));
}

QString WindowsEngineHost::staleCleanupScript()
{
    return QString::fromUtf8(R"($d = Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object { $_.InstanceId -like 'SWD\WINTUN*' -and $_.Status -ne 'OK' }; )")
         + QString::fromUtf8(R"(foreach ($x in $d) { pnputil /remove-device $x.InstanceId | Out-Null; Write-Output $x.InstanceId })");
}

QString WindowsEngineHost::repairScript()
{
    return QString::fromUtf8(R"($out=@(); )")
         + QString::fromUtf8(R"($devs = Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object { $_.InstanceId -like 'SWD\WINTUN*' }; )")
         + QString::fromUtf8(R"(foreach ($d in $devs) { pnputil /remove-device $d.InstanceId | Out-Null; $out += 'dev:' + $d.InstanceId }; )")
         + QString::fromUtf8(R"($drv = (pnputil /enum-drivers | Out-String); )")
         + QString::fromUtf8(R"(foreach ($b in ($drv -split '\r?\n\r?\n')) { if ($b -match 'wintun\.inf' -and $b -match 'Published Name:\s+(oem\d+\.inf)') { $inf=$Matches[1]; pnputil /delete-driver $inf /uninstall /force | Out-Null; $out += 'driver:' + $inf } }; )")
         + QString::fromUtf8(R"($out -join ',')");
}

QString WindowsEngineHost::diagnosticsScript()
{
    return QString::fromUtf8(R"(Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object {$_.InstanceId -like 'SWD\WINTUN*'} | Select-Object Status,Problem,FriendlyName | Format-List)");
}

QCoro::Task<void> WindowsEngineHost::logElevation(Log log)
{
    const ProcessResult r = co_await _runner.run(QString::fromUtf8("whoami"), kWhoamiArgs, _timings.command);
    if (!ranToEnd(r)) {
        log(QString::fromUtf8("elevation check failed: ") + runFailureText(QString::fromUtf8("whoami"), r));
        co_return;
    }
    // S-1-16-12288 is the high mandatory integrity level of an elevated token.
    if (text(r.stdOut).contains(QLatin1String("S-1-16-12288")))
        log(QString::fromUtf8("elevated=true（管理员权限）"));
    else
        log(QString::fromUtf8("elevated=false（普通权限，创建虚拟网卡会失败）"));
}

QCoro::Task<void> WindowsEngineHost::cleanStaleAdapters(Log log)
{
    const ProcessResult r = co_await runScript(_runner, _timings, staleCleanupScript());
    if (!ranToEnd(r)) {
        log(QString::fromUtf8("wintun 清理失败（可忽略）: ") + runFailureText(QString::fromUtf8("powershell"), r));
        co_return;
    }
    QString out = text(r.stdOut).trimmed();
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!out.isEmpty())
        log(QString::fromUtf8("清理损坏的 wintun 设备: ") + joinLines(out, QString::fromUtf8("\n"), QString::fromUtf8(",")));
    else
        log(QString::fromUtf8("wintun 设备实例正常（无需清理）"));
}

QCoro::Task<void> WindowsEngineHost::repairAdapters(Log log)
{
    const ProcessResult r = co_await runScript(_runner, _timings, repairScript());
    if (!ranToEnd(r)) {
        log(QString::fromUtf8("repair failed: ") + runFailureText(QString::fromUtf8("powershell"), r));
        co_return;
    }
    const QString out = text(r.stdOut).trimmed();
    log(QString::fromUtf8("repair result: ") + (out.isEmpty() ? QString::fromUtf8("(无设备/驱动需要清理或权限不足)") : out));
    QString err = text(r.stdErr).trimmed();
    if (!err.isEmpty()) {
        err.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        log(QString::fromUtf8("repair stderr: ") + joinLines(err, QString::fromUtf8("\n"), QString::fromUtf8(" | ")));
    }
}

QCoro::Task<bool> WindowsEngineHost::adapterExists(QString name)
{
    const QString needle = name.toLower();
    const ProcessResult netsh = co_await _runner.run(
        QString::fromUtf8("netsh"), kNetshArgs,
        _timings.command);
    if (!ranToEnd(netsh))
        co_return false;
    if (text(netsh.stdOut).toLower().contains(needle))
        co_return true;
    const ProcessResult ipconfig = co_await _runner.run(QString::fromUtf8("ipconfig"), QStringList(), _timings.command);
    co_return ranToEnd(ipconfig) && text(ipconfig.stdOut).toLower().contains(needle);
}

QCoro::Task<void> WindowsEngineHost::dumpDiagnostics(Log log)
{
    const ProcessResult nics = co_await _runner.run(
        QString::fromUtf8("netsh"), kNetshArgs,
        _timings.command);
    if (ranToEnd(nics))
        log(QString::fromUtf8("nics=") + joinLines(text(nics.stdOut), QString::fromUtf8("\r\n"), QString::fromUtf8(" | ")));
    const ProcessResult devs = co_await runScript(_runner, _timings, diagnosticsScript());
    if (ranToEnd(devs))
        log(QString::fromUtf8("wintun-dev=") + joinLines(text(devs.stdOut), QString::fromUtf8("\r\n"), QString::fromUtf8(" | ")));
}

QCoro::Task<void> WindowsEngineHost::killCoreByName(std::optional<QString>)
{
    // A time-out counts as a finished run; the exit code is not looked at.
    co_await _runner.run(QString::fromUtf8("taskkill"), kTaskkillArgs,
                         _timings.killByName);
}

QCoro::Task<void> WindowsEngineHost::cleanupOrphans(Log log)
{
    const ProcessResult list = co_await _runner.run(
        QString::fromUtf8("tasklist"), kTasklistArgs, _timings.command);
    if (!ranToEnd(list) || !text(list.stdOut).contains(kExe))
        co_return;
    log(QString::fromUtf8("cleanupOrphans: 发现残留 sing-box，强制结束"));
    co_await _runner.run(QString::fromUtf8("taskkill"), kTaskkillArgs,
                         _timings.command);
}

void WindowsEngineHost::tieCoreToProgram(QProcess &process, Log log)
{
    // Right after the start the core joins a job that ends every process in it when its last
    // handle closes, which the system does when this program ends, however it ends.
    QObject::connect(&process, &QProcess::started, &process, [job = _coreJob, &process, log] {
        const qint64 pid = process.processId();
        if (job(pid))
            log(QString::fromUtf8("core job: pid=%1 ends with the program").arg(pid));
        else
            log(QString::fromUtf8("core job failed: pid=%1 (the orphan cleanup of the next start remains)").arg(pid));
    });
}

} // namespace torvel
