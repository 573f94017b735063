#include "scripted_process_runner.h"

#include <QCoroTimer>

namespace torvel::test {

ProcessResult ScriptedProcessRunner::exited(int exitCode, QByteArray stdOut, QByteArray stdErr)
{
    ProcessResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.stdOut = std::move(stdOut);
    r.stdErr = std::move(stdErr);
    return r;
}

ProcessResult ScriptedProcessRunner::notStarted()
{
    return ProcessResult{};
}

ProcessResult ScriptedProcessRunner::timedOut()
{
    ProcessResult r;
    r.started = true;
    r.timedOut = true;
    return r;
}

void ScriptedProcessRunner::script(const QString &program, ProcessResult result, std::chrono::milliseconds delay)
{
    _scripts[program].push_back(Answer{std::move(result), delay});
}

QStringList ScriptedProcessRunner::programs() const
{
    QStringList out;
    for (const ProcessCall &call : _calls)
        out << call.program;
    return out;
}

QCoro::Task<ProcessResult> ScriptedProcessRunner::run(QString program, QStringList arguments,
                                                      std::chrono::milliseconds timeout)
{
    const ProcessCall call{program, arguments, timeout};
    _calls.append(call);
    if (_handler) {
        if (auto answer = _handler(call))
            co_return *answer;
    }
    Answer answer{_fallback, {}};
    if (auto it = _scripts.find(program); it != _scripts.end() && !it->empty()) {
        answer = it->front();
        it->pop_front();
    }
    if (answer.delay.count() > 0)
        co_await QCoro::sleepFor(answer.delay);
    co_return answer.result;
}

} // namespace torvel::test
