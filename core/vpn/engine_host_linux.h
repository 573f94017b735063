#pragma once

#include "core/vpn/engine_host.h"

#include <QList>

namespace torvel {

// Linux: the core "sing-box" creates a kernel TUN interface. Adapters are read and removed with
// `ip`; elevation means root or CAP_NET_ADMIN. Core processes are found through /proc and ended
// only when their executable is this installation's core, never by name alone, so an unrelated
// program that happens to be called "sing-box" is left alone.
class LinuxEngineHost final : public SystemEngineHost {
public:
    explicit LinuxEngineHost(ProcessRunner &runner, HostTimings timings = {},
                             QStringList candidateFolders = {});

    QString coreExecutableName() const override;
    QString missingCoreMessage() const override;
    QString adapterFailureMessage(const QString &logFilePath) const override;

    QCoro::Task<void> logElevation(Log log) override;
    QCoro::Task<void> cleanStaleAdapters(Log log) override;
    QCoro::Task<void> repairAdapters(Log log) override;
    QCoro::Task<bool> adapterExists(QString name) override;
    QCoro::Task<void> dumpDiagnostics(Log log) override;
    QCoro::Task<void> killCoreByName(std::optional<QString> corePath) override;
    QCoro::Task<void> cleanupOrphans(Log log) override;
    void tieCoreToProgram(QProcess &process, Log log) override;

    // Interface names in `ip -o link show` output.
    static QStringList linkNames(const QString &ipLinkOutput);
    // Ids of running processes whose executable is `corePath` (symbolic links resolved).
    static QList<qint64> processesRunning(const QString &corePath);

private:
    // Deletes every interface whose name starts with our adapter name; answers the removed
    // names and the collected error output.
    QCoro::Task<std::pair<QStringList, QString>> removeOurAdapters();
    int killCores(const std::optional<QString> &corePath) const;
};

} // namespace torvel
