#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

namespace torvel {

// What a finished (or unstartable) child process left behind.
struct ProcessResult {
    bool started = false;   // false: the program could not be started at all
    bool timedOut = false;  // true: killed after the time limit
    int exitCode = -1;      // meaningful only when started and not timed out
    QByteArray stdOut;
    QByteArray stdErr;

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs outside programs without a command shell. The product uses QProcessRunner; tests use a
// scripted runner that records every program and argument list and answers with canned output.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs `program` with `arguments`, waits at most `timeout` for it to exit (killing it after),
    // and collects its output. Never throws.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeout) = 0;
};

class QProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeout) override;
};

// The process-wide real runner.
ProcessRunner &systemProcessRunner();

} // namespace torvel
