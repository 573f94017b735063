#pragma once

#include "core/vpn/controller_access.h"
#include "core/vpn/core_config_document.h"
#include "core/vpn/engine_host.h"
#include "core/vpn/engine_log.h"
#include "core/vpn/vpn_engine.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QProcess;

namespace torvel {

// Every wait of the engine; tests shorten them.
struct EngineTimings {
    std::chrono::milliseconds survival{1500};      // the core must still run after this
    std::chrono::milliseconds pollInterval{500};   // pause before each adapter check
    int adapterPolls = 12;
    std::chrono::milliseconds terminateWait{2000}; // after the termination request
    std::chrono::milliseconds killWait{2000};      // after the forced kill
    std::chrono::milliseconds trafficTimeout{2000};
};

struct EngineOptions {
    QString dataDir;                  // holds "winbox.log" and "singbox-windows.json"
    // Controller address and secret (empty: chosen afresh for every core), REALITY name, smart list.
    CoreDocumentSettings document;
    EngineTimings timings;
    std::int64_t logRotateBytes = EngineLog::kDefaultRotateBytes;
};

// Runs the proxy core as a child process: writes its document, spawns it, decides readiness by
// the adapter's presence, repairs the adapter and retries once, stops it, reads its transfer
// totals and keeps the engine log. The operating-system work is done by an EngineHost.
class CoreVpnEngine : public QObject, public VpnEngine {
    Q_OBJECT
public:
    CoreVpnEngine(std::unique_ptr<EngineHost> host, EngineOptions options, QObject *parent = nullptr);
    ~CoreVpnEngine() override;

    QCoro::Task<void> start(TunnelConfig config) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<std::optional<QString>> lastError() override;
    QCoro::Task<std::optional<QString>> lastConfig() override;
    QCoro::Task<std::optional<QString>> getStepLog() override;
    QCoro::Task<std::optional<TrafficTotals>> trafficStats() override;
    QCoro::Task<void> logDiag(QString text) override;
    QCoro::Task<QString> repairNetwork() override;
    void setCoreExitHandler(std::function<void()> handler) override { _exitHandler = std::move(handler); }
    QStringList logFiles() const override { return _logFile.files(); }
    std::optional<QString> coreExecutable() const override { return _host->findCoreExecutable(); }

    // Ends cores left running by an earlier run; called once at program start.
    QCoro::Task<void> cleanupOrphans();

    QString logFilePath() const;
    QString configFilePath() const;
    // The core process id while one runs, else 0.
    qint64 corePid() const;

    static constexpr int kStepLogLimit = 8000;
    // Appends a standard-error chunk to a step log bounded to the last 8000 characters.
    static void appendStepLog(QString &stepLog, const QString &chunk);

private:
    // The whole start; answers false with the failure message in `failure`.
    QCoro::Task<bool> _start(TunnelConfig config, std::shared_ptr<QString> failure);
    QCoro::Task<bool> _attempt(TunnelConfig config, QString adapterName, quint64 generation);
    QCoro::Task<void> _stopProcess();
    void _log(const QString &text);
    bool _superseded(const QPointer<CoreVpnEngine> &self, quint64 generation) const;
    void _watchOutput(QProcess *process);
    void _watchForExit(QProcess *process);

    std::unique_ptr<EngineHost> _host;
    EngineOptions _options;
    EngineLog _logFile;
    QNetworkAccessManager *_http = nullptr;
    // Handed to the host operations; built outside any coroutine (GCC 12 mishandles lambdas
    // that capture coroutine locals).
    EngineHost::Log _logSink;

    QProcess *_process = nullptr;
    qint64 _pid = 0;
    QString _stepLog;
    std::optional<QString> _lastError;
    std::optional<QString> _lastConfig;
    // The controller of the core started last.
    ControllerAccess _controller;
    std::optional<QString> _exe;
    std::function<void()> _exitHandler;
    // Bumped by every start and stop: a start that finds it changed after a wait has been
    // overtaken (by a newer start or by a stop) and leaves the process alone.
    quint64 _generation = 0;
};

} // namespace torvel
