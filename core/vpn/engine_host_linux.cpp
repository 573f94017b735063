#include "core/vpn/engine_host_linux.h"

#include "core/platform/process_runner.h"
#include "core/vpn/bounded_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <net/if.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace torvel {

namespace {

const QString kExe = QString::fromUtf8("sing-box");
const QString kAdapterPrefix = QString::fromUtf8("torvel-tun");

// Whether an interface of ours exists in this network namespace (asked of the kernel directly:
// no program to run, and /sys may show another namespace).
bool ourAdapterLeft()
{
    struct if_nameindex *list = ::if_nameindex();
    if (!list)
        return false;
    bool found = false;
    for (struct if_nameindex *i = list; i->if_index != 0 && i->if_name; ++i) {
        if (QString::fromLocal8Bit(i->if_name).startsWith(kAdapterPrefix))
            found = true;
    }
    ::if_freenameindex(list);
    return found;
}

const QString kIp = QString::fromUtf8("ip");

const QStringList kLinkArgs{QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")};
const QStringList kAddrArgs{QStringLiteral("-o"), QStringLiteral("addr")};
const QStringList kRouteArgs{QStringLiteral("route")};



// CAP_NET_ADMIN is capability 12 in the effective set.
bool hasNetAdmin()
{
    if (::geteuid() == 0)
        return true;
    QFile status(QString::fromUtf8("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) {
            bool ok = false;
            const qulonglong caps = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caps & (1ULL << 12));
        }
    }
    return false;
}

} // namespace

LinuxEngineHost::LinuxEngineHost(ProcessRunner &runner, HostTimings timings, QStringList candidateFolders)
    : SystemEngineHost(runner, timings, std::move(candidateFolders))
{
}

QString LinuxEngineHost::coreExecutableName() const
{
    return kExe;
}

QString LinuxEngineHost::missingCoreMessage() const
{
    return QString::fromUtf8("未找到 sing-box（应放在应用 bin 目录）");
}

QString LinuxEngineHost::adapterFailureMessage(const QString &logFilePath) const
{
    return adapterFailureText(logFilePath);
}

QStringList LinuxEngineHost::linkNames(const QString &ipLinkOutput)
{
    // "3: torvel-tun: <POINTOPOINT,...> mtu 1420 ..." (veth peers carry "@peer").
    static const QRegularExpression line(QString::fromUtf8(R"(^\d+:\s+([^:@\s]+)[@:])"),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    auto it = line.globalMatch(ipLinkOutput);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

QList<qint64> LinuxEngineHost::processesRunning(const QString &corePath)
{
    QList<qint64> pids;
    const QString target = QFileInfo(corePath).canonicalFilePath();
    if (target.isEmpty())
        return pids;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QString::fromUtf8("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString exe = QFile::symLinkTarget(QString::fromUtf8("/proc/%1/exe").arg(pid));
        if (exe == target)
            pids << pid;
    }
    return pids;
}

int LinuxEngineHost::killCores(const std::optional<QString> &corePath) const
{
    const std::optional<QString> path = corePath ? corePath : findCoreExecutable();
    if (!path)
        return 0;
    int killed = 0;
    for (qint64 pid : processesRunning(*path)) {
        if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

QCoro::Task<void> LinuxEngineHost::logElevation(Log log)
{
    if (hasNetAdmin())
        log(QString::fromUtf8("elevated=true（管理员权限）"));
    else
        log(QString::fromUtf8("elevated=false（普通权限，创建虚拟网卡会失败）"));
    co_return;
}

QCoro::Task<std::pair<QStringList, QString>> LinuxEngineHost::removeOurAdapters()
{
    QStringList removed;
    QString errors;
    const ProcessResult list = co_await _runner.run(kIp, kLinkArgs,
                                                    _timings.command);
    if (!ranToEnd(list))
        co_return std::pair{removed, runFailureText(kIp, list)};
    for (const QString &name : linkNames(QString::fromUtf8(list.stdOut))) {
        if (!name.startsWith(kAdapterPrefix))
            continue;
        QStringList args{QStringLiteral("link"), QStringLiteral("delete"), QStringLiteral("dev")};
        args << name;
        const ProcessResult del = co_await _runner.run(kIp, args, _timings.command);
        if (del.succeeded())
            removed << name;
        else if (ranToEnd(del))
            errors += QString::fromUtf8(del.stdErr).trimmed() + QLatin1Char('\n');
        else
            errors += runFailureText(kIp, del) + QLatin1Char('\n');
    }
    co_return std::pair{removed, errors.trimmed()};
}

QCoro::Task<void> LinuxEngineHost::cleanStaleAdapters(Log log)
{
    // No core of ours runs at this point (start stopped it), so any interface left with our
    // name is stale and would make the next creation fail.
    const auto [removed, errors] = co_await removeOurAdapters();
    if (!removed.isEmpty())
        log(QString::fromUtf8("清理残留的虚拟网卡: ") + removed.join(QLatin1Char(',')));
    else if (errors.isEmpty())
        log(QString::fromUtf8("虚拟网卡正常（无需清理）"));
    if (!errors.isEmpty())
        log(QString::fromUtf8("虚拟网卡清理失败（可忽略）: ") + joinLines(errors, QString::fromUtf8("\n"), QString::fromUtf8(" | ")));
}

QCoro::Task<void> LinuxEngineHost::repairAdapters(Log log)
{
    const auto [removed, errors] = co_await removeOurAdapters();
    QStringList entries;
    for (const QString &name : removed)
        entries << QString::fromUtf8("dev:") + name;
    log(QString::fromUtf8("repair result: ")
        + (entries.isEmpty() ? QString::fromUtf8("(无设备/驱动需要清理或权限不足)") : entries.join(QLatin1Char(','))));
    if (!errors.isEmpty())
        log(QString::fromUtf8("repair stderr: ") + joinLines(errors, QString::fromUtf8("\n"), QString::fromUtf8(" | ")));
}

QCoro::Task<bool> LinuxEngineHost::adapterExists(QString name)
{
    const ProcessResult r = co_await _runner.run(kIp, kLinkArgs,
                                                 _timings.command);
    co_return ranToEnd(r) && QString::fromUtf8(r.stdOut).toLower().contains(name.toLower());
}

QCoro::Task<void> LinuxEngineHost::dumpDiagnostics(Log log)
{
    const ProcessResult addr = co_await _runner.run(kIp, kAddrArgs, _timings.command);
    if (ranToEnd(addr))
        log(QString::fromUtf8("nics=") + joinLines(QString::fromUtf8(addr.stdOut).trimmed(), QString::fromUtf8("\n"), QString::fromUtf8(" | ")));
    const ProcessResult route = co_await _runner.run(kIp, kRouteArgs, _timings.command);
    if (ranToEnd(route))
        log(QString::fromUtf8("routes=") + joinLines(QString::fromUtf8(route.stdOut).trimmed(), QString::fromUtf8("\n"), QString::fromUtf8(" | ")));
}

QCoro::Task<void> LinuxEngineHost::killCoreByName(std::optional<QString> corePath)
{
    killCores(corePath);
    co_return;
}

QCoro::Task<void> LinuxEngineHost::cleanupOrphans(Log log)
{
    const std::optional<QString> path = findCoreExecutable();
    if (!path || processesRunning(*path).isEmpty())
        co_return;
    log(QString::fromUtf8("cleanupOrphans: 发现残留 sing-box，强制结束"));
    killCores(path);
    // The kill is delivered asynchronously, and the kernel removes the adapter an orphan held
    // only after its process is gone. Wait for both (bounded) so whatever runs next finds a
    // clean slate. Only copies are used after the waits: the host may be gone by then.
    const QString core = *path;
    QElapsedTimer waited;
    waited.start();
    const qint64 limitMs = _timings.killByName.count();
    while ((!processesRunning(core).isEmpty() || ourAdapterLeft()) && waited.elapsed() < limitMs)
        co_await pauseFor(std::chrono::milliseconds(20));
}

void LinuxEngineHost::tieCoreToProgram(QProcess &process, Log)
{
    // Runs in the child between fork and exec (async-signal-safe calls only). The kernel sends
    // the core SIGTERM when the thread that started it ends: the engine runs on the main thread,
    // which ends only with the program. The core's own process group keeps a Ctrl+C in the
    // terminal from reaching it past the program, which ends it in order (core first, then the
    // service). A core with file capabilities (setcap, for a client that does not run as root)
    // loses the parent-death signal at exec; the orphan cleanup of the next start covers it.
    const pid_t program = ::getpid();
    process.setChildProcessModifier([program] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The program may have ended between the fork and the line above.
        if (::getppid() != program)
            ::_exit(1);
    });
}

} // namespace torvel
