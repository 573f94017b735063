#include "core/platform/process_runner.h"

#include <QProcess>
#include <QCoroProcess>

#include <memory>

namespace torvel {

QCoro::Task<ProcessResult> QProcessRunner::run(QString program, QStringList arguments,
                                               std::chrono::milliseconds timeout)
{
    ProcessResult result;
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
