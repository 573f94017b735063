#include "core/platform/process_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QCoroProcess>

#include <memory>

namespace torvel {

QCoro::Task<ProcessResult> QProcessRunner::run(QString program, QStringList arguments,
                                               std::chrono::milliseconds timeout)
{
    ProcessResult result;
    // QCoro's start wait only ends on `started`, so a missing program would hold the caller for the
    // whole time limit; look it up first (PATH, and the executable suffixes on Windows).
    if (QStandardPaths::findExecutable(program).isEmpty()
        && !(QFileInfo(program).isAbsolute() && QFileInfo(program).isExecutable())) {
        co_return result;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    auto coro = qCoro(process.get());
    if (!co_await coro.start(QIODevice::ReadWrite, timeout)) {
        co_return result;
    }
    result.started = true;
    if (!co_await coro.waitForFinished(timeout)) {
        result.timedOut = true;
        process->kill();
        process->waitForFinished(1000);
    } else {
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    result.stdOut = process->readAllStandardOutput();
    result.stdErr = process->readAllStandardError();
    co_return result;
}

ProcessRunner &systemProcessRunner()
{
    static QProcessRunner runner;
    return runner;
}

} // namespace torvel
