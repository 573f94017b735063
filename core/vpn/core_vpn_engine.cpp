#include "core/vpn/core_vpn_engine.h"

#include "core/logging/log_categories.h"
#include "core/vpn/bounded_wait.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace torvel {

namespace {

const QString kCancelled = QString::fromUtf8("连接已取消");

QString trimEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString oneLine(const QString &stepLog)
{
    QString text = stepLog.trimmed();
    return text.replace(QLatin1Char('\n'), QLatin1String(" | "));
}

// Waits until the process has exited, at most `timeout`; answers whether it has.
QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds timeout)
{
    if (process->state() == QProcess::NotRunning)
        co_return true;
    co_await qCoro(process, &QProcess::finished, timeout);
    co_return process->state() == QProcess::NotRunning;
}

// Waits until a spawned process has left the starting state; answers whether it runs.
QCoro::Task<bool> waitForStart(QProcess *process)
{
    if (process->state() == QProcess::Starting) {
        // stateChanged is a private signal, which QCoro 0.8 cannot await: its queued delivery hands
        // the private tag to the slot through a null pointer. A public signal relays the change.
        detail::SettleNotifier left;
        QObject::connect(process, &QProcess::stateChanged, &left, &detail::SettleNotifier::settled);
        co_await qCoro(&left, &detail::SettleNotifier::settled, std::chrono::milliseconds{10000});
    }
    co_return process->state() == QProcess::Running;
}

// The document holds the controller secret and the proxy credentials: written atomically and
// readable by the owner only.
bool writeOwnerOnly(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    return file.commit();
}

QString networkFailureText(const QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QString::fromUtf8("timeout");
    case QNetworkReply::ConnectionRefusedError:
        return QString::fromUtf8("connection refused");
    default:
        return reply->errorString();
    }
}

// The controller's /connections answer: "uploadTotal" and "downloadTotal" (absent counts as 0).
std::optional<TrafficTotals> parseTotals(const QByteArray &body, QString *error)
{
    try {
        const Json json = Json::parse(body.toStdString());
        auto total = [&json](const char *key) -> std::int64_t {
            if (!json.contains(key) || json.at(key).is_null())
                return 0;
            const Json &v = json.at(key);
            if (!v.is_number())
                throw std::runtime_error(std::string(key) + " is not a number");
            return v.is_number_float() ? static_cast<std::int64_t>(std::trunc(v.get<double>())) : v.get<std::int64_t>();
        };
        return TrafficTotals{total("uploadTotal"), total("downloadTotal")};
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace

CoreVpnEngine::CoreVpnEngine(std::unique_ptr<EngineHost> host, EngineOptions options, QObject *parent)
    : QObject(parent),
      _host(std::move(host)),
      _options(std::move(options)),
      _logFile(QDir(_options.dataDir).filePath(QString::fromUtf8("winbox.log")), _options.logRotateBytes),
      _http(new QNetworkAccessManager(this))
{
    // The controller is on this machine: never through a configured proxy.
    _http->setProxy(QNetworkProxy::NoProxy);
    // Host operations may still be finishing when the engine is gone: log only while it lives.
    _logSink = [self = QPointer<CoreVpnEngine>(this)](const QString &text) {
        if (self)
            self->_log(text);
    };
}

CoreVpnEngine::~CoreVpnEngine() = default;

QString CoreVpnEngine::logFilePath() const
{
    return QDir::toNativeSeparators(_logFile.filePath());
}

QString CoreVpnEngine::configFilePath() const
{
    return QDir(_options.dataDir).filePath(QString::fromLatin1(kCoreConfigFileName));
}

qint64 CoreVpnEngine::corePid() const
{
    return _process ? _pid : 0;
}

void CoreVpnEngine::_log(const QString &text)
{
    _logFile.append(text);
}

bool CoreVpnEngine::_superseded(const QPointer<CoreVpnEngine> &self, quint64 generation) const
{
    return !self || self->_generation != generation;
}

void CoreVpnEngine::appendStepLog(QString &stepLog, const QString &chunk)
{
    if (stepLog.size() + chunk.size() > kStepLogLimit && stepLog.size() > kStepLogLimit)
        stepLog = stepLog.right(kStepLogLimit);
    stepLog += chunk;
}

void CoreVpnEngine::_watchOutput(QProcess *process)
{
    auto errDecoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    auto outDecoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    connect(process, &QProcess::readyReadStandardError, this, [this, process, errDecoder] {
        const QString chunk = (*errDecoder)(process->readAllStandardError());
        if (chunk.isEmpty())
            return;
        // Output of a process that was replaced meanwhile does not belong in this step log.
        if (process == _process || !_process)
            appendStepLog(_stepLog, chunk);
        _log(QString::fromUtf8("[singbox:err] ") + trimEnd(chunk));
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, outDecoder] {
        const QString chunk = (*outDecoder)(process->readAllStandardOutput());
        if (!chunk.isEmpty())
            _log(QString::fromUtf8("[singbox] ") + trimEnd(chunk));
    });
}

void CoreVpnEngine::_watchForExit(QProcess *process)
{
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        // A stop takes the process away first: only a core that ends on its own is reported.
        if (process != _process)
            return;
        const int code = status == QProcess::NormalExit ? exitCode : -1;
        _log(QString::fromUtf8("core ended on its own code=%1 stderr=%2").arg(code).arg(oneLine(_stepLog)));
        // Reported from the event loop, never from inside the process's own signal.
        QMetaObject::invokeMethod(this, [this] {
            if (_exitHandler)
                _exitHandler();
        }, Qt::QueuedConnection);
    });
}

namespace {

// Throws out of a coroutine only from this small frame whose locals are trivial: GCC 12 destroys
// the locals of a coroutine twice when an exception leaves its body while they are alive.
QCoro::Task<void> failWith(QCoro::Task<bool> run, std::shared_ptr<QString> failure)
{
    const bool ok = co_await run;
    if (!ok)
        throw std::runtime_error(failure->toStdString());
}

} // namespace

QCoro::Task<void> CoreVpnEngine::start(TunnelConfig config)
{
    auto failure = std::make_shared<QString>();
    return failWith(_start(std::move(config), failure), failure);
}

QCoro::Task<bool> CoreVpnEngine::_start(TunnelConfig config, std::shared_ptr<QString> failure)
{
    QPointer<CoreVpnEngine> self(this);
    const quint64 generation = ++_generation;

    co_await _stopProcess();
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    _log(QString::fromUtf8("--- start: protocol=%1 host=%2:%3").arg(config.protocol, config.host).arg(config.port));
    co_await _host->logElevation(_logSink);
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    const std::optional<QString> exe = _host->findCoreExecutable();
    _log(QString::fromUtf8("exe=") + exe.value_or(QString::fromUtf8("NOT FOUND")));
    if (!exe) {
        _lastError = _host->missingCoreMessage();
        *failure = *_lastError;
        co_return false;
    }
    _exe = exe;

    co_await _host->cleanStaleAdapters(_logSink);
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    const QString firstName = QString::fromLatin1(kFirstAdapterName);
    if (co_await _attempt(config, firstName, generation))
        co_return true;
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    _log(QString::fromUtf8("=== 自动修复：清理 wintun 设备与驱动包后重试 ==="));
    co_await _host->repairAdapters(_logSink);
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    const QString repairName = QString::fromLatin1(kRepairAdapterName);
    if (co_await _attempt(config, repairName, generation)) {
        _log(QString::fromUtf8("自动修复成功（网卡名 torvel-tun2）"));
        co_return true;
    }
    if (_superseded(self, generation))
        {
        *failure = kCancelled;
        co_return false;
    }

    _log(QString::fromUtf8("=== 自动修复失败，放弃 ==="));
    _lastError = _host->adapterFailureMessage(logFilePath());
    *failure = *_lastError;
    co_return false;
}

QCoro::Task<bool> CoreVpnEngine::_attempt(TunnelConfig config, QString adapterName, quint64 generation)
{
    QPointer<CoreVpnEngine> self(this);
    if (!_exe)
        co_return false;

    _controller = ControllerAccess::choose(_options.document.controllerAddress, _options.document.controllerSecret);
    if (_controller.address.isEmpty()) {
        _log(QString::fromUtf8("controller: no free loopback port"));
        co_return false;
    }
    CoreDocumentSettings documentSettings = _options.document;
    documentSettings.controllerAddress = _controller.address;
    documentSettings.controllerSecret = _controller.secret;
    const QString path = configFilePath();
    const QString document = core_document::serialize(core_document::buildConfig(config, adapterName, documentSettings));
    if (!writeOwnerOnly(path, document)) {
        _log(QString::fromUtf8("config write failed: ") + QDir::toNativeSeparators(path));
        co_return false;
    }
    _lastConfig = document;
    // The path only: the document carries credentials.
    _log(QString::fromUtf8("attempt iface=%1 config=%2").arg(adapterName, QDir::toNativeSeparators(path)));

    auto *process = new QProcess(this);
    process->setProgram(*_exe);
    process->setArguments({QString::fromUtf8("run"), QString::fromUtf8("-c"), QDir::toNativeSeparators(path)});
    process->setWorkingDirectory(QFileInfo(*_exe).absolutePath());
    _host->tieCoreToProgram(*process, _logSink);
    _process = process;
    _stepLog.clear();
    _watchOutput(process);
    process->start(QIODevice::ReadOnly);
    const bool running = co_await waitForStart(process);
    if (_superseded(self, generation))
        co_return false;
    if (!running) {
        _log(QString::fromUtf8("spawn failed: ") + process->errorString());
        co_await _stopProcess();
        co_return false;
    }
    _pid = process->processId();
    _log(QString::fromUtf8("spawned pid=%1").arg(_pid));

    const bool exited = co_await waitForExit(process, _options.timings.survival);
    if (_superseded(self, generation))
        co_return false;

    if (!exited) {
        bool up = false;
        for (int i = 0; i < _options.timings.adapterPolls && !up; ++i) {
            co_await QCoro::sleepFor(_options.timings.pollInterval);
            if (_superseded(self, generation))
                co_return false;
            up = co_await _host->adapterExists(adapterName);
            if (_superseded(self, generation))
                co_return false;
        }
        _log(QString::fromUtf8("adapter(%1) up=%2").arg(adapterName, up ? QString::fromUtf8("true") : QString::fromUtf8("false")));
        if (up) {
            _log(QString::fromUtf8("started ok iface=") + adapterName);
            qCDebug(lcEngine).noquote() << QString::fromUtf8("[winbox] sing-box started pid=%1").arg(_pid);
            _watchForExit(process);
            co_return true;
        }
        _log(QString::fromUtf8("FAIL: adapter missing"));
        _log(QString::fromUtf8("stderr=") + oneLine(_stepLog));
        co_await _host->dumpDiagnostics(_logSink);
        if (_superseded(self, generation))
            co_return false;
    } else {
        const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        _log(QString::fromUtf8("EXITED code=%1 stderr=%2").arg(code).arg(oneLine(_stepLog)));
    }
    co_await _stopProcess();
    co_return false;
}

QCoro::Task<void> CoreVpnEngine::stop()
{
    ++_generation;   // a start still in progress gives up
    co_await _stopProcess();
}

QCoro::Task<void> CoreVpnEngine::_stopProcess()
{
    QPointer<CoreVpnEngine> self(this);
    QProcess *process = std::exchange(_process, nullptr);
    const qint64 pid = std::exchange(_pid, 0);
    if (process) {
        _log(QString::fromUtf8("stop: killing pid=%1").arg(pid));
        process->terminate();
        bool exited = co_await waitForExit(process, _options.timings.terminateWait);
        if (!self)
            co_return;
        if (!exited) {
            _log(QString::fromUtf8("stop: 进程未退出，强制结束"));
            process->kill();
            exited = co_await waitForExit(process, _options.timings.killWait);
            if (!self)
                co_return;
        }
        disconnect(process, nullptr, this, nullptr);
        if (exited)
            process->deleteLater();
        else
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    co_await _host->killCoreByName(_exe);
    if (!self)
        co_return;
    _log(QString::fromUtf8("stop: taskkill done"));
}

QCoro::Task<void> CoreVpnEngine::cleanupOrphans()
{
    QPointer<CoreVpnEngine> self(this);
    co_await _host->cleanupOrphans(_logSink);
}

QCoro::Task<std::optional<QString>> CoreVpnEngine::lastError()
{
    co_return std::exchange(_lastError, std::nullopt);
}

QCoro::Task<std::optional<QString>> CoreVpnEngine::lastConfig()
{
    co_return _lastConfig;
}

QCoro::Task<std::optional<QString>> CoreVpnEngine::getStepLog()
{
    if (_stepLog.isEmpty())
        co_return std::nullopt;
    co_return _stepLog;
}

QCoro::Task<void> CoreVpnEngine::logDiag(QString text)
{
    _log(text);
    co_return;
}

QCoro::Task<std::optional<TrafficTotals>> CoreVpnEngine::trafficStats()
{
    QPointer<CoreVpnEngine> self(this);
    if (_controller.address.isEmpty()) {
        _log(QString::fromUtf8("traffic error: no core started"));
        co_return std::nullopt;
    }
    QNetworkRequest request(QUrl(QString::fromUtf8("http://") + _controller.address + QString::fromUtf8("/connections")));
    request.setRawHeader("Authorization", "Bearer " + _controller.secret.toUtf8());
    // One short-lived connection per call: nothing is kept open between samples.
    request.setRawHeader("Connection", "close");
    request.setTransferTimeout(static_cast<int>(_options.timings.trafficTimeout.count()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(_http->get(request), [](QNetworkReply *r) {
        r->abort();
        r->deleteLater();
    });
    co_await reply.get();
    if (!self)
        co_return std::nullopt;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        _log(QString::fromUtf8("traffic error: ") + networkFailureText(reply.get()));
        co_return std::nullopt;
    }
    if (status.toInt() != 200) {
        _log(QString::fromUtf8("traffic: http %1").arg(status.toInt()));
        co_return std::nullopt;
    }
    QString error;
    const std::optional<TrafficTotals> totals = parseTotals(reply->readAll(), &error);
    if (!totals) {
        _log(QString::fromUtf8("traffic error: ") + error);
        co_return std::nullopt;
    }
    _log(QString::fromUtf8("traffic ok up=%1 down=%2").arg(totals->upload).arg(totals->download));
    co_return totals;
}

QCoro::Task<QString> CoreVpnEngine::repairNetwork()
{
    QPointer<CoreVpnEngine> self(this);
    _log(QString::fromUtf8("--- 手动修复网络组件"));
    co_await _host->logElevation(_logSink);
    if (self)
        co_await _host->cleanStaleAdapters(_logSink);
    if (self)
        co_await _host->repairAdapters(_logSink);
    if (self) {
        const bool exists = co_await _host->adapterExists(QString::fromLatin1(kFirstAdapterName));
        _log(QString::fromUtf8("手动修复完成，torvel-tun 存在=") + (exists ? QString::fromUtf8("true") : QString::fromUtf8("false")));
    }
    co_return QString::fromUtf8("已清理损坏的虚拟网卡组件，请重新点击连接。（若仍然失败，请重启电脑后再试，并把日志发给客服）");
}

} // namespace torvel
