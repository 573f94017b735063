#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace torvel {

// What the engine needs from the operating system: finding the core, its rights, the virtual
// adapter (presence, stale cleanup, repair, diagnostics) and ending core processes. One
// implementation per system; the engine's algorithm above them is shared. None of these
// operations throws: failures end up as log lines (or, for `adapterExists`, as false).
class EngineHost {
public:
    using Log = std::function<void(const QString &)>;

    virtual ~EngineHost() = default;

    // "sing-box.exe" or "sing-box".
    virtual QString coreExecutableName() const = 0;
    // Start failure when no core executable is found.
    virtual QString missingCoreMessage() const = 0;
    // Start failure after the repaired second attempt also failed.
    virtual QString adapterFailureMessage(const QString &logFilePath) const = 0;

    // Full path of the core executable in the first candidate folder holding it.
    virtual std::optional<QString> findCoreExecutable() const = 0;

    virtual QCoro::Task<void> logElevation(Log log) = 0;
    // Removes adapter instances left in a broken state by earlier runs.
    virtual QCoro::Task<void> cleanStaleAdapters(Log log) = 0;
    // Removes every adapter instance of ours (and, on Windows, the driver packages).
    virtual QCoro::Task<void> repairAdapters(Log log) = 0;
    // Case-insensitive substring test on the system's adapter list.
    virtual QCoro::Task<bool> adapterExists(QString name) = 0;
    virtual QCoro::Task<void> dumpDiagnostics(Log log) = 0;
    // Ends every core process of this installation (the stop's last step). `corePath` is the
    // executable the engine started, when known.
    virtual QCoro::Task<void> killCoreByName(std::optional<QString> corePath) = 0;
    // At program start: ends cores left running by an earlier run.
    virtual QCoro::Task<void> cleanupOrphans(Log log) = 0;
    // Called with the core's process before it starts: binds the core's life to this program's,
    // so that the core ends with the program even when no code of ours runs at its end (a crash,
    // a forced kill). The orphan cleanup at the next start stays as the safety net.
    virtual void tieCoreToProgram(QProcess &process, Log log) = 0;
};

// Timeouts of the host's external programs (overridable for tests).
struct HostTimings {
    std::chrono::milliseconds command{30000};     // whoami, netsh, ipconfig, tasklist, ip
    std::chrono::milliseconds powershell{120000}; // device and driver scripts take several seconds
    std::chrono::milliseconds killByName{3000};   // taskkill at the end of every stop
};

// Folders searched for the core, in order: the configured core folder (when set), "bin" beside
// the program, "windows/runner/bin" and "bin" under the working directory.
QStringList coreCandidateFolders(const QString &coreDirOverride, const QString &programDir,
                                 const QString &workingDir);
// The first folder holding a file `fileName`, as a full native path.
std::optional<QString> findFileInFolders(const QStringList &folders, const QString &fileName);

struct ProcessResult;

// Whether a host program ran to its end (its output is then worth reading).
bool ranToEnd(const ProcessResult &result);
// Why a host program did not run to its end, for the log ("could not start netsh").
QString runFailureText(const QString &program, const ProcessResult &result);

// The core executable `fileName` in `folders`, or, when none are given, in the standard
// candidate folders of this run (configured core folder first).
std::optional<QString> findCoreIn(const QStringList &folders, const QString &fileName);

// Output of a host program as text, line feeds replaced by `separator` (for one-line log entries).
QString joinLines(QString text, const QString &lineBreak, const QString &separator);

// Start failure after the repaired second attempt also failed, naming the log the user sends.
QString adapterFailureText(const QString &logFileName);

class ProcessRunner;

// What the Linux and Windows hosts share: the programs they run, their time limits and the
// folders searched for the core.
class SystemEngineHost : public EngineHost {
public:
    std::optional<QString> findCoreExecutable() const final;

protected:
    SystemEngineHost(ProcessRunner &runner, HostTimings timings, QStringList candidateFolders);

    ProcessRunner &_runner;
    HostTimings _timings;
    QStringList _candidateFolders; // empty: the standard folders of this run
};

} // namespace torvel
