#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/platform/process_runner.h"

#include <chrono>
#include <deque>
#include <functional>

namespace torvel::test {

// One call the code under test made.
struct ProcessCall {
    QString program;
    QStringList arguments;
    std::chrono::milliseconds timeout{0};
};

// A ProcessRunner that starts nothing: it records every call and answers with canned results,
// per program in the order they were scripted. A program with no script left gets the fallback
// answer (by default: could not be started).
class ScriptedProcessRunner final : public ProcessRunner {
public:
    // Answers computed from the call; used before the per-program scripts when set.
    using Handler = std::function<std::optional<ProcessResult>(const ProcessCall &)>;

    static ProcessResult exited(int exitCode, QByteArray stdOut = {}, QByteArray stdErr = {});
    static ProcessResult notStarted();
    static ProcessResult timedOut();

    // Queues one answer for `program` (its file name as passed to run()).
    void script(const QString &program, ProcessResult result, std::chrono::milliseconds delay = {});
    void setFallback(ProcessResult result) { _fallback = std::move(result); }
    void setHandler(Handler handler) { _handler = std::move(handler); }

    const QList<ProcessCall> &calls() const { return _calls; }
    QStringList programs() const;
    void clear() { _calls.clear(); }

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeout) override;

private:
    struct Answer {
        ProcessResult result;
        std::chrono::milliseconds delay{0};
    };
    QHash<QString, std::deque<Answer>> _scripts;
    ProcessResult _fallback = notStarted();
    Handler _handler;
    QList<ProcessCall> _calls;
};

} // namespace torvel::test
