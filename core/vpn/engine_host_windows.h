#pragma once

#include "core/vpn/engine_host.h"

namespace torvel {

// Windows: the core "sing-box.exe" with the wintun driver. Everything goes through the Windows
// programs (whoami, netsh, ipconfig, tasklist, taskkill, PowerShell with the PnP commands and
// pnputil), run without a shell through a ProcessRunner, so the exact command lines can be
// checked anywhere.
class WindowsEngineHost final : public SystemEngineHost {
public:
    // Puts a started process into the program's kill-on-close job; answers whether it did.
    using CoreJob = std::function<bool(qint64 pid)>;

    // Without `coreJob`, the system's job object (on Windows; none elsewhere).
    explicit WindowsEngineHost(ProcessRunner &runner, HostTimings timings = {},
                               QStringList candidateFolders = {}, CoreJob coreJob = {});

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

    // The PowerShell scripts, exactly as run.
    static QString staleCleanupScript();
    static QString repairScript();
    static QString diagnosticsScript();

private:
    CoreJob _coreJob;
};

} // namespace torvel
