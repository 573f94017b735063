#pragma once

#include "core/vpn/vpn_engine.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>

namespace torvel::test {

// A scripted VpnEngine: tests set how start behaves and what the queries answer, and read back
// every call in order.
class FakeVpnEngine : public QObject, public VpnEngine {
    Q_OBJECT
public:
    explicit FakeVpnEngine(QObject *parent = nullptr) : QObject(parent) {}

    // --- script ---
    std::optional<QString> startFailure;          // start throws std::runtime_error(this text)
    std::chrono::milliseconds startDelay{0};      // start finishes only after this long
    std::optional<QString> pendingError;          // what the next lastError() answers (then cleared)
    std::optional<QString> errorAfterStart;       // becomes pendingError when a start succeeds
    std::optional<QString> configText;            // lastConfig()
    std::optional<QString> stepLog;               // getStepLog()
    std::deque<std::optional<TrafficTotals>> traffic; // trafficStats() answers, oldest first; none when empty
    std::optional<QString> stopFailure;           // stop throws std::runtime_error(this text)
    QStringList engineLogFiles;                   // logFiles()
    std::optional<QString> coreExecutablePath;    // coreExecutable()

    // --- record ---
    QStringList calls;                 // "start", "stop", "lastError", ... in call order
    QList<TunnelConfig> startConfigs;
    QStringList diagLines;
    int stopCalls = 0;
    int startsFinished = 0;
    bool running = false;

    QCoro::Task<void> start(TunnelConfig config) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<std::optional<QString>> lastError() override;
    QCoro::Task<std::optional<QString>> lastConfig() override;
    QCoro::Task<std::optional<QString>> getStepLog() override;
    QCoro::Task<std::optional<TrafficTotals>> trafficStats() override;
    QCoro::Task<void> logDiag(QString text) override;
    QCoro::Task<QString> repairNetwork() override;
    void setCoreExitHandler(std::function<void()> handler) override { _exitHandler = std::move(handler); }
    QStringList logFiles() const override { return engineLogFiles; }
    std::optional<QString> coreExecutable() const override { return coreExecutablePath; }

    // The running core ends on its own, as the real engine reports it.
    void coreExits();

signals:
    void called(const QString &name);

private:
    void record(const QString &name);
    std::function<void()> _exitHandler;
};

} // namespace torvel::test
