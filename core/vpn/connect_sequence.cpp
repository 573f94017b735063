#include "core/vpn/connect_sequence.h"

#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/connect_answer.h"
#include "core/vpn/diagnostic_ticket.h"
#include "core/vpn/heartbeat.h"
#include "core/vpn/kernel_error_wording.h"
#include "core/vpn/liveness_watch.h"
#include "core/vpn/rate_sampler.h"
#include "core/vpn/tunnel_probes.h"
#include "core/vpn/tunnel_selection.h"
#include "core/vpn/wireguard_keys.h"


#include <algorithm>
#include <functional>

namespace torvel {

namespace {

const QString kWireguard = QStringLiteral("wireguard");
const QString kCancelled = QStringLiteral("连接已取消");
const QString kNetworkLost = QStringLiteral("网络已断开，隧道不可用");
const QString kCoreEnded = QStringLiteral("内核意外退出，连接已断开");

// The core came up and then reported an error: the attempt ends in the kernel's wording and a
// report for the support team.
struct CoreReportedError {
    QString message;
};

std::optional<QString> coreErrorOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreReportedError &e) {
        return e.message;
    } catch (...) {
    }
    return std::nullopt;
}

QString wordedFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return friendlyKernelError(errorText(e));
    } catch (...) {
    }
    return friendlyKernelError(QString());
}

// A teardown goes on whatever the engine's stop reports.
QCoro::Task<void> stopEngine(VpnEngine *engine)
{
    try {
        co_await engine->stop();
    } catch (...) {
    }
}

// Tells the service that the tunnel is gone. A free coroutine: it may outlive the sequence when
// the program ends before the service answers.
QCoro::Task<void> leaveService(QPointer<ApiClient> api, std::optional<QString> wgPublicKey)
{
    if (!api)
        co_return;
    try {
        co_await api->del(QStringLiteral("/v1/connect"));
    } catch (...) {
    }
    if (!api || !wgPublicKey)
        co_return;
    try {
        co_await api->disconnectRaw(*wgPublicKey);
    } catch (...) {
    }
}

} // namespace

ConnectSequence::ConnectSequence(ApiClient *api, VpnEngine *engine, SessionController *session,
                                 const TunnelTimings *timings, TunnelStatus *status, TunnelSelection *selection,
                                 TunnelMonitors *monitors, QObject *parent)
    : QObject(parent), _api(api), _engine(engine), _session(session), _timings(timings), _status(status),
      _selection(selection), _monitors(monitors)
{
    QObject::connect(_monitors->liveness, &LivenessWatch::lost, this,
                     [this] { runDetached(endUnexpectedly(kNetworkLost)); });
}

bool ConnectSequence::signedIn() const
{
    return _session && _session->status() == SessionStatus::loggedIn;
}

// ---------------------------------------------------------------------------------------------
// Connect

QCoro::Task<bool> ConnectSequence::connect(QString protocol)
{
    QPointer<ConnectSequence> self(this);
    // A second connect while one is still running is refused: the running attempt keeps the
    // engine, the screens keep showing its progress.
    if (_connectRunning || _closed) {
        qCInfo(lcVpn) << "[tunnel] connect refused: another connect is still running or the program is ending";
        co_return false;
    }
    if (!signedIn()) {
        failAttempt(QStringLiteral("请先登录"));
        co_return true;
    }
    _attemptClock.start();
    _connectRunning = true;
    if (!co_await teardownEnded())
        co_return false;
    beginAttempt(protocol);

    StepResult step = co_await requestConfig();
    if (self && !step.failure)
        step = co_await startCore();
    if (self && !step.failure)
        step = co_await checkWayOut();
    if (self && !step.failure)
        step = co_await settle();
    if (self && !step.failure)
        step = co_await goLive();
    if (!self)
        co_return false;
    if (!step.failure)
        co_return true;
    co_return co_await endAttempt(step.failure);
}

QCoro::Task<bool> ConnectSequence::teardownEnded()
{
    QPointer<ConnectSequence> self(this);
    // A connect offered while a disconnect is still tearing down (the wide busy view keeps its
    // buttons active) waits for the teardown to end: otherwise the teardown's engine stop would
    // cancel this start, or its end would show the new tunnel as idle and stop its monitors.
    // Checked on a short period rather than through changed(): a queued signal wait can be
    // resumed twice when the signal fires twice before it is handled.
    while (_disconnectRunning) {
        co_await pauseFor(std::chrono::milliseconds(20));
        if (!self)
            co_return false;
    }
    co_return true;
}

void ConnectSequence::beginAttempt(const QString &protocol)
{
    ++_tunnelGeneration;
    _engineStartRequested = false;
    _config = TunnelConfig();
    _status->protocol = protocol;
    _status->state = TunnelState::connecting;
    _status->errorMessage.reset();
    emit changed();
}

void ConnectSequence::ensureOpen() const
{
    if (_closed)
        throw StateError(kCancelled);
}

void ConnectSequence::ensureInTime(const QString &stage) const
{
    ensureOpen();
    if (_attemptClock.elapsed() > _timings->attemptDeadline.count())
        throw StateError(QStringLiteral("连接超时（") + stage + QStringLiteral("），请检查网络后重试"));
}

Json ConnectSequence::connectRequest()
{
    Json request = Json::object();
    request["protocol"] = _status->protocol.toStdString();
    const std::optional<QString> node = _selection->nodeToConnect();
    if (node && !node->isEmpty())
        request["node"] = node->toStdString();
    if (_status->protocol == kWireguard) {
        const WireguardKeyPair pair = generateWireguardKeyPair();
        _wgPrivateKey = pair.privateKey;
        _wgPublicKey = pair.publicKey;
        request["pubkey"] = pair.publicKey.toStdString();
    }
    return request;
}

// Step 1: the service's configuration for the chosen node.
QCoro::Task<StepResult> ConnectSequence::requestConfig()
{
    QPointer<ConnectSequence> self(this);
    std::exception_ptr failure;
    try {
        Json request = connectRequest();
        _status->markStepStart();
        _status->step = 1;
        emit changed();

        ensureInTime(QStringLiteral("申请配置"));
        const Json answer = co_await awaitWithin(_api->connectRaw(std::move(request)), _timings->connectRequest, [] {
            return TransportError(TransportError::Kind::Timeout, QStringLiteral("connect request"));
        });
        if (!self)
            co_return StepResult{};
        const AnsweredNode node = answeredNode(answer);
        _status->nodeCode = node.code;
        _status->nodeName = node.name;
        _status->nodeRegion = node.region;
        _status->nodeDescription = node.description;
        _config = tunnelConfigFrom(answer, _status->protocol, _selection->routingMode(), _wgPrivateKey,
                                   _status->clientAddress);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return StepResult{failure};
}

// Step 2: the core, started with that configuration.
QCoro::Task<StepResult> ConnectSequence::startCore()
{
    QPointer<ConnectSequence> self(this);
    std::exception_ptr failure;
    try {
        (void)co_await _engine->lastError();  // drop an error left over from an earlier start
        if (!self)
            co_return StepResult{};
        ensureInTime(QStringLiteral("启动内核"));
        _engineStartRequested = true;
        co_await awaitWithin(startEngine(_config), _timings->engineStart, [] {
            return TransportError(TransportError::Kind::Timeout, QStringLiteral("engine start"));
        });
        if (!self)
            co_return StepResult{};
        _status->step = 2;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return StepResult{failure};
}

QCoro::Task<void> ConnectSequence::startEngine(TunnelConfig config)
{
    // The engine reports a failed start with its own message; as a failure of the tunnel itself
    // it reads "Bad state: " + message, which the kernel error table expects.
    std::optional<QString> message;
    try {
        co_await _engine->start(std::move(config));
    } catch (const Failure &) {
        throw;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    if (message)
        throw StateError(*message);
}

// Step 3: traffic gets out through the tunnel.
QCoro::Task<StepResult> ConnectSequence::checkWayOut()
{
    QPointer<ConnectSequence> self(this);
    std::exception_ptr failure;
    try {
        ensureInTime(QStringLiteral("校验出口"));
        const EgressCheck check = co_await checkEgress(_monitors->endpoints.egress, *_timings);
        if (!self)
            co_return StepResult{};
        if (!check.reached)
            throw StateError(QStringLiteral("隧道已建立但无法上网（链路可能被运营商阻断）"));
        if (check.exitIp)
            _status->exitIp = check.exitIp;
        _status->step = 3;
        startExitIpLookup();
        emit changed();
    } catch (...) {
        failure = std::current_exception();
    }
    co_return StepResult{failure};
}

// Step 4: a moment for the core to report an error it ran into after its start.
QCoro::Task<StepResult> ConnectSequence::settle()
{
    QPointer<ConnectSequence> self(this);
    co_await pauseFor(_timings->settlePause);
    if (!self)
        co_return StepResult{};
    const std::optional<QString> error = co_await _engine->lastError();
    if (!self)
        co_return StepResult{};
    if (error && !error->isEmpty())
        co_return StepResult{std::make_exception_ptr(CoreReportedError{*error})};
    co_return StepResult{};
}

// Step 5: connected, once connecting has been shown for the minimum hold; the monitors start.
QCoro::Task<StepResult> ConnectSequence::goLive()
{
    QPointer<ConnectSequence> self(this);
    co_await holdSinceStepStart();
    if (!self)
        co_return StepResult{};
    if (_closed)
        co_return StepResult{std::make_exception_ptr(StateError(kCancelled))};
    _status->errorMessage.reset();
    _status->step = 3;
    _status->connectedAt = QDateTime::currentDateTime();
    _status->state = TunnelState::connected;
    _monitors->heartbeat->start();
    _monitors->rates->start();
    const QString code = _status->nodeCode.value_or(QString());
    if (!code.isEmpty())
        _selection->keepAsLastNode(code, _status->nodeName.value_or(code), _status->protocol);
    _monitors->liveness->start();
    runDetached(measureLatency(_config.host, _config.port));
    _connectRunning = false;
    emit changed();
    co_return StepResult{};
}

QCoro::Task<bool> ConnectSequence::endAttempt(std::exception_ptr failure)
{
    QPointer<ConnectSequence> self(this);
    if (_closed) {
        // The program is ending: shutdown has stopped the engine and set the tunnel idle.
        _connectRunning = false;
        co_return true;
    }
    if (const std::optional<QString> coreError = coreErrorOf(failure))
        co_return co_await endWithCoreError(*coreError);
    if (_engineStartRequested) {
        co_await stopEngine(_engine);
        if (!self)
            co_return false;
    }
    failAttempt(wordedFailure(failure));
    co_return true;
}

QCoro::Task<bool> ConnectSequence::endWithCoreError(QString error)
{
    QPointer<ConnectSequence> self(this);
    // Stop the core, tell the user, and file what we know for the support team.
    std::optional<QString> configText;
    try {
        configText = co_await _engine->lastConfig();
    } catch (...) {
    }
    if (!self)
        co_return false;
    co_await stopEngine(_engine);
    if (!self)
        co_return false;
    failAttempt(friendlyKernelError(error));
    co_await fileKernelTicket(error, _status->protocol, configText);
    co_return true;
}

void ConnectSequence::failAttempt(QString message)
{
    _status->errorMessage = std::move(message);
    _status->state = TunnelState::failed;
    _connectRunning = false;
    emit changed();
}

QCoro::Task<void> ConnectSequence::holdSinceStepStart()
{
    const std::chrono::milliseconds left = _status->holdLeft(_timings->minimumHold);
    if (left.count() > 0)
        co_await pauseFor(left);
}

QCoro::Task<void> ConnectSequence::fileKernelTicket(QString error, QString protocol,
                                                    std::optional<QString> configText)
{
    // The user may have turned the report off ("匿名诊断上报").
    if (!DiagnosticReportsSetting::load())
        co_return;
    QPointer<ConnectSequence> self(this);
    try {
        const std::optional<QString> stepLog = co_await _engine->getStepLog();
        if (!self)
            co_return;
        const DiagnosticTicket ticket = kernelFailureTicket(error, protocol, stepLog, configText);
        co_await _api->createTicket(ticket.subject, ticket.body, ticket.category);
    } catch (...) {
        // The report is best effort; the user already has the worded failure.
    }
}

// ---------------------------------------------------------------------------------------------
// Probes of a new tunnel

void ConnectSequence::startExitIpLookup()
{
    QPointer<ConnectSequence> self(this);
    const quint64 generation = _tunnelGeneration;
    // An answer that comes after the tunnel was torn down or replaced describes no current tunnel.
    std::function<bool()> current = [self, generation] { return self && self->_tunnelGeneration == generation; };
    runDetached(keepExitIp(lookUpExitIp(_monitors->endpoints.exitIp, *_timings, current), current));
}

QCoro::Task<void> ConnectSequence::keepExitIp(QCoro::Task<std::optional<QString>> lookup,
                                              std::function<bool()> current)
{
    const std::optional<QString> ip = co_await lookup;
    if (!current() || !ip)
        co_return;
    _status->exitIp = ip;
    emit changed();
}

QCoro::Task<void> ConnectSequence::measureLatency(QString host, std::int64_t port)
{
    QPointer<ConnectSequence> self(this);
    const auto elapsed = co_await tcpConnectMillis(host, static_cast<int>(std::clamp<std::int64_t>(port, -1, 65536)),
                                                   _timings->latencyConnect);
    if (!self)
        co_return;
    _status->latencyMs = elapsed;
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Disconnect, shutdown, unexpected end

QCoro::Task<void> ConnectSequence::disconnect()
{
    _monitors->liveness->stop();
    if (_status->state != TunnelState::connected)
        co_return;
    QPointer<ConnectSequence> self(this);
    ++_tunnelGeneration;
    _disconnectRunning = true;
    _status->state = TunnelState::disconnecting;
    _status->markStepStart();
    _status->step = 1;
    emit changed();

    try {
        co_await _api->del(QStringLiteral("/v1/connect"));
    } catch (...) {
        // The service forgets the session on its own; the local teardown matters.
    }
    if (!self)
        co_return;
    _status->step = 2;
    emit changed();

    std::exception_ptr failure;
    try {
        co_await _engine->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        _status->errorMessage = userMessage(failure, QStringLiteral("断开失败，请重试"));
        _status->state = TunnelState::failed;
    } else if (!co_await releaseStoppedTunnel()) {
        co_return;
    }
    _disconnectRunning = false;
    emit changed();
}

QCoro::Task<bool> ConnectSequence::releaseStoppedTunnel()
{
    QPointer<ConnectSequence> self(this);
    if (_status->protocol == kWireguard && _wgPublicKey) {
        try {
            co_await _api->disconnectRaw(*_wgPublicKey);
        } catch (...) {
        }
        if (!self)
            co_return false;
    }
    clearTunnelDetails();
    _status->step = 3;
    emit changed();
    co_await holdSinceStepStart();
    if (!self)
        co_return false;
    _status->state = TunnelState::idle;
    _status->exitIp.reset();
    _monitors->rates->stop();
    _monitors->heartbeat->stop();
    _status->step = 0;
    co_return true;
}

void ConnectSequence::clearTunnelDetails()
{
    _status->clientAddress.reset();
    _wgPublicKey.reset();
    _status->connectedAt = QDateTime();
}

QCoro::Task<bool> ConnectSequence::shutdown(std::chrono::milliseconds limit)
{
    // Unlike a disconnect, the core goes before the service is told: a service that answers
    // slowly must not keep the core running past the program's end. No screen is left to show
    // the busy state, so there is no minimum hold either.
    QElapsedTimer watch;
    watch.start();
    _closed = true;
    _monitors->liveness->stop();
    _monitors->heartbeat->stop();
    _monitors->rates->stop();
    if (_status->state == TunnelState::idle)
        co_return true;
    QPointer<ConnectSequence> self(this);
    const bool tellService = _status->state == TunnelState::connected;
    std::optional<QString> wgPublicKey = _status->protocol == kWireguard ? _wgPublicKey : std::nullopt;
    ++_tunnelGeneration;
    _status->state = TunnelState::disconnecting;
    emit changed();

    const bool stopped = co_await settlesWithin(_engine->stop(), limit);
    if (!self)
        co_return stopped;
    const std::chrono::milliseconds left(std::max<qint64>(0, limit.count() - watch.elapsed()));
    if (tellService && left.count() > 0) {
        // The service forgets an unreported session on its own.
        co_await settlesWithin(leaveService(QPointer<ApiClient>(_api), std::move(wgPublicKey)), left);
        if (!self)
            co_return stopped;
    }
    clearTunnelDetails();
    _status->exitIp.reset();
    _status->step = 0;
    _status->state = TunnelState::idle;
    emit changed();
    co_return stopped;
}

void ConnectSequence::coreExited()
{
    // Only a connected tunnel is lost this way: a connect or a disconnect under way deals with
    // the core's end itself.
    if (_status->state != TunnelState::connected)
        return;
    _monitors->liveness->stop();
    runDetached(endUnexpectedly(kCoreEnded));
}

QCoro::Task<void> ConnectSequence::endUnexpectedly(QString reason)
{
    QPointer<ConnectSequence> self(this);
    ++_tunnelGeneration;
    _status->errorMessage = reason;
    _status->state = TunnelState::failed;
    _status->connectedAt = QDateTime();
    emit changed();
    // The heartbeat and the rate sampler keep running until the next connect or a disconnect.
    co_await stopEngine(_engine);
    if (self)
        emit tunnelLost(reason);
}

} // namespace torvel
