#include "fake_vpn_engine.h"

#include <QPointer>

#include <QCoroTimer>

#include <stdexcept>

namespace torvel::test {

void FakeVpnEngine::record(const QString &name)
{
    calls << name;
    emit called(name);
}

QCoro::Task<void> FakeVpnEngine::start(TunnelConfig config)
{
    record(QStringLiteral("start"));
    startConfigs << config;
    if (startDelay.count() > 0) {
        QPointer<FakeVpnEngine> self(this);
        co_await QCoro::sleepFor(startDelay);
        if (!self)
            co_return;
    }
    ++startsFinished;
    if (startFailure)
        throw std::runtime_error(startFailure->toStdString());
    running = true;
    if (errorAfterStart)
        pendingError = errorAfterStart;
}

QCoro::Task<void> FakeVpnEngine::stop()
{
    record(QStringLiteral("stop"));
    ++stopCalls;
    running = false;
    if (stopFailure)
        throw std::runtime_error(stopFailure->toStdString());
    co_return;
}

QCoro::Task<std::optional<QString>> FakeVpnEngine::lastError()
{
    record(QStringLiteral("lastError"));
    auto answer = pendingError;
    pendingError.reset();
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeVpnEngine::lastConfig()
{
    record(QStringLiteral("lastConfig"));
    co_return configText;
}

QCoro::Task<std::optional<QString>> FakeVpnEngine::getStepLog()
{
    record(QStringLiteral("getStepLog"));
    co_return stepLog;
}

QCoro::Task<std::optional<TrafficTotals>> FakeVpnEngine::trafficStats()
{
    record(QStringLiteral("trafficStats"));
    if (traffic.empty())
        co_return std::nullopt;
    auto answer = traffic.front();
    traffic.pop_front();
    co_return answer;
}

QCoro::Task<void> FakeVpnEngine::logDiag(QString text)
{
    diagLines << text;
    record(QStringLiteral("logDiag"));
    co_return;
}

void FakeVpnEngine::coreExits()
{
    running = false;
    if (_exitHandler)
        _exitHandler();
}

QCoro::Task<QString> FakeVpnEngine::repairNetwork()
{
    record(QStringLiteral("repairNetwork"));
    co_return QString();
}

} // namespace torvel::test
