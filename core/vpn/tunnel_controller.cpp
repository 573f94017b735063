#include "core/vpn/tunnel_controller.h"

#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"
#include "core/storage/app_dirs.h"
#include "core/storage/local_state.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/diagnostic_ticket.h"
#include "core/vpn/kernel_error_wording.h"
#include "core/vpn/wireguard_keys.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <QCoroTimer>

#include <exception>

namespace torvel {

namespace {

const QString kWireguard = QStringLiteral("wireguard");
const QString kDefaultProtocol = QStringLiteral("vless-reality");

bool isRoutingMode(const QString &mode)
{
    return mode == QLatin1String("smart") || mode == QLatin1String("global") || mode == QLatin1String("direct");
}

std::optional<QString> jsonText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString routingModeFile()
{
    return appDataFile(QStringLiteral("routing_mode"));
}

} // namespace

TunnelController::TunnelController(ApiClient *api, VpnEngine *engine, SessionController *session,
                                   QObject *parent)
    : QObject(parent), _api(api), _engine(engine), _session(session),
      _egressUrls(appSettings().egressUrls), _exitIpUrls(appSettings().exitIpUrls)
{
    if (_engine) {
        _engine->setCoreExitHandler([self = QPointer<TunnelController>(this)] {
            if (self)
                self->onCoreExited();
        });
    }
}

TunnelController::~TunnelController() = default;

void TunnelController::setProbeEndpoints(QStringList egressUrls, QStringList exitIpUrls)
{
    _egressUrls = std::move(egressUrls);
    _exitIpUrls = std::move(exitIpUrls);
}

QVariant TunnelController::lastNodeValue() const
{
    if (!_lastNode)
        return {};
    return QVariantMap{{QStringLiteral("code"), _lastNode->code},
                       {QStringLiteral("name"), _lastNode->name},
                       {QStringLiteral("protocol"), _lastNode->protocol}};
}

void TunnelController::setNodes(const QVariantList &nodes)
{
    _nodes = nodes;
    notify();
}

QVariantList TunnelController::rateSampleValues() const
{
    QVariantList out;
    out.reserve(_rateSamples.size());
    for (qint64 sample : _rateSamples)
        out << sample;
    return out;
}

bool TunnelController::signedIn() const
{
    return _session && _session->status() == SessionStatus::loggedIn;
}

// ---------------------------------------------------------------------------------------------
// Fire-and-forget entry points for screens.

void TunnelController::connect(const QString &protocol) { runDetached(connectAsync(protocol)); }
void TunnelController::autoConnect() { runDetached(autoConnectAsync()); }
void TunnelController::disconnect() { runDetached(disconnectAsync()); }
void TunnelController::reconnect() { runDetached(reconnectAsync()); }
void TunnelController::loadLastNode() { runDetached(loadLastNodeAsync()); }
void TunnelController::checkPreviousCrash() { runDetached(checkPreviousCrashAsync()); }
void TunnelController::measureLatency(const QString &host, int port) { runDetached(measureLatencyAsync(host, port)); }
void TunnelController::setRoutingMode(const QString &mode) { runDetached(setRoutingModeAsync(mode)); }

void TunnelController::selectNode(const QString &code, const QString &name, const QString &region,
                                  const QString &protocol)
{
    // From QML an omitted argument arrives as an empty text: treat it as "not given".
    runDetached(selectNodeAsync(code, name, region.isEmpty() ? std::nullopt : std::optional(region),
                                protocol.isEmpty() ? std::nullopt : std::optional(protocol)));
}

void TunnelController::connectToNode(const QString &code, const QString &name, const QString &region)
{
    runDetached(connectToNodeAsync(code, name, region.isEmpty() ? std::nullopt : std::optional(region)));
}

// ---------------------------------------------------------------------------------------------
// Connect

void TunnelController::ensureOpen() const
{
    if (_closed)
        throw StateError(QStringLiteral("连接已取消"));
}

void TunnelController::_connect_ensureAlive(qint64 elapsedMs, const QString &stage) const
{
    ensureOpen();
    if (elapsedMs > _timings.attemptDeadline.count())
        throw StateError(QStringLiteral("连接超时（") + stage + QStringLiteral("），请检查网络后重试"));
}

TunnelConfig TunnelController::buildConfig(const Json &answer)
{
    // A malformed answer names the configuration so that the user is told to pick another
    // protocol or node rather than shown the raw text.
    auto object = [&answer](const char *key) -> const Json & {
        const auto it = answer.find(key);
        if (it == answer.end() || !it->is_object())
            throw StateError(QStringLiteral("connect config lacks the \"%1\" object").arg(QLatin1String(key)));
        return *it;
    };
    auto port = [](const Json &value) -> std::int64_t {
        if (value.is_number_integer())
            return value.get<std::int64_t>();
        if (value.is_number())
            return static_cast<std::int64_t>(value.get<double>());
        throw StateError(QStringLiteral("connect config has no valid port"));
    };

    TunnelConfig config;
    config.protocol = _protocol;
    config.routingMode = _routingMode;
    const Json &node = object("node");
    const auto host = jsonText(node, "host");
    if (!host || host->isEmpty())
        throw StateError(QStringLiteral("connect config lacks the node host"));
    config.host = *host;

    if (_protocol == kWireguard) {
        const Json &client = object("client");
        _clientAddress = jsonText(client, "address");
        config.port = port(node.value("port", Json()));
        Json params = Json::object();
        for (const char *key : {"address", "dns", "mtu", "keepalive", "allowed_ips"}) {
            if (client.contains(key))
                params[key] = client.at(key);
        }
        params["server_public_key"] = node.value("public_key", Json());
        params["private_key"] = _wgPrivateKey ? _wgPrivateKey->toStdString() : std::string();
        config.params = std::move(params);
    } else {
        const Json &params = object("params");
        _clientAddress.reset();
        const auto paramsPort = params.find("port");
        config.port = paramsPort != params.end() && paramsPort->is_number()
            ? port(*paramsPort)
            : port(node.value("port", Json()));
        config.params = params;
    }
    return config;
}

QCoro::Task<void> TunnelController::startEngine(TunnelConfig config)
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

void TunnelController::markStepStart()
{
    _stepStartedAt = QDateTime::currentDateTime();
    _stepClock.start();
}

QCoro::Task<void> TunnelController::holdSinceStepStart()
{
    if (!_stepStartedAt.isValid() || !_stepClock.isValid())
        co_return;
    // Measured on the monotonic clock started with stepStartedAt, so a wall-clock change cannot
    // stretch or skip the hold.
    const qint64 remaining = _timings.minimumHold.count() - _stepClock.elapsed();
    if (remaining > 0)
        co_await pauseFor(std::chrono::milliseconds(remaining));
}

QCoro::Task<bool> TunnelController::connectAsync(QString protocol)
{
    QElapsedTimer watch;
    watch.start();
    QPointer<TunnelController> self(this);

    // A second connect while one is still running is refused: the running attempt keeps the
    // engine, the screens keep showing its progress.
    if (_connectRunning || _closed) {
        qCInfo(lcVpn) << "[tunnel] connect refused: another connect is still running or the program is ending";
        co_return false;
    }
    if (!signedIn()) {
        _errorMessage = QStringLiteral("请先登录");
        _state = TunnelState::failed;
        notify();
        co_return true;
    }

    _connectRunning = true;
    // A connect offered while a disconnect is still tearing down (the wide busy view keeps its
    // buttons active) waits for the teardown to end: otherwise the teardown's engine stop would
    // cancel this start, or its end would show the new tunnel as idle and stop its timers.
    // Checked on a short period rather than through changed(): a queued signal wait can be
    // resumed twice when the signal fires twice before it is handled.
    while (_disconnectRunning) {
        co_await pauseFor(std::chrono::milliseconds(20));
        if (!self)
            co_return false;
    }
    ++_tunnelGeneration;
    _protocol = protocol;
    _state = TunnelState::connecting;
    _errorMessage.reset();
    notify();

    bool engineStartRequested = false;
    std::exception_ptr failure;
    std::optional<QString> coreError;
    TunnelConfig config;
    try {
        Json request = Json::object();
        request["protocol"] = protocol.toStdString();
        const std::optional<QString> node = _selectedCode ? _selectedCode
                                          : _lastNode ? std::optional(_lastNode->code) : std::nullopt;
        if (node && !node->isEmpty())
            request["node"] = node->toStdString();
        if (protocol == kWireguard) {
            const WireguardKeyPair pair = generateWireguardKeyPair();
            _wgPrivateKey = pair.privateKey;
            _wgPublicKey = pair.publicKey;
            request["pubkey"] = pair.publicKey.toStdString();
        }
        markStepStart();
        _step = 1;
        notify();

        _connect_ensureAlive(watch.elapsed(), QStringLiteral("申请配置"));
        const Json answer = co_await awaitWithin(_api->connectRaw(std::move(request)), _timings.connectRequest, [] {
            return TransportError(TransportError::Kind::Timeout, QStringLiteral("connect request"));
        });
        if (!self)
            co_return false;
        const auto nodeIt = answer.find("node");
        const Json nodeInfo = nodeIt != answer.end() && nodeIt->is_object() ? *nodeIt : Json();
        _nodeCode = jsonText(nodeInfo, "code");
        _nodeName = jsonText(nodeInfo, "name");
        if (!_nodeName)
            _nodeName = _nodeCode;
        _nodeRegion = jsonText(nodeInfo, "region");
        _nodeDescription = jsonText(nodeInfo, "description");
        config = buildConfig(answer);

        (void)co_await _engine->lastError();  // drop an error left over from an earlier start
        if (!self)
            co_return false;
        _connect_ensureAlive(watch.elapsed(), QStringLiteral("启动内核"));
        engineStartRequested = true;
        co_await awaitWithin(startEngine(config), _timings.engineStart, [] {
            return TransportError(TransportError::Kind::Timeout, QStringLiteral("engine start"));
        });
        if (!self)
            co_return false;
        _step = 2;

        _connect_ensureAlive(watch.elapsed(), QStringLiteral("校验出口"));
        co_await _verifyEgress();
        if (!self)
            co_return false;
        _step = 3;
        runDetached(_fetchExitIp());
        notify();

        co_await pauseFor(_timings.settlePause);
        if (!self)
            co_return false;
        const std::optional<QString> error = co_await _engine->lastError();
        if (!self)
            co_return false;
        if (error && !error->isEmpty()) {
            coreError = error;
        } else {
            co_await holdSinceStepStart();
            if (!self)
                co_return false;
            ensureOpen();
            _errorMessage.reset();
            _step = 3;
            _connectedAt = QDateTime::currentDateTime();
            _state = TunnelState::connected;
            _startHeartbeat();
            _startSpeedProbe();
            const QString code = _nodeCode.value_or(QString());
            const QString name = _nodeName ? *_nodeName : code;
            if (!code.isEmpty()) {
                _lastNode = LastNode{code, name, _protocol};
                _lastNode->save();
            }
            _startLiveness();
            runDetached(measureLatencyAsync(config.host, config.port));
            _connectRunning = false;
            notify();
            co_return true;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (_closed) {
        // The program is ending: shutdownAsync has stopped the engine and set the tunnel idle.
        _connectRunning = false;
        co_return true;
    }
    if (coreError) {
        // The core came up and then reported an error: stop it, tell the user, and file what we
        // know for the support team.
        std::optional<QString> configText;
        try {
            configText = co_await _engine->lastConfig();
        } catch (...) {
        }
        if (!self)
            co_return false;
        try {
            co_await _engine->stop();
        } catch (...) {
        }
        if (!self)
            co_return false;
        _errorMessage = friendlyKernelError(*coreError);
        _state = TunnelState::failed;
        _connectRunning = false;
        notify();
        co_await fileKernelTicket(*coreError, _protocol, configText);
        co_return true;
    }

    if (engineStartRequested) {
        try {
            co_await _engine->stop();
        } catch (...) {
        }
        if (!self)
            co_return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        _errorMessage = e.message();
    } catch (const std::exception &e) {
        _errorMessage = friendlyKernelError(errorText(e));
    } catch (...) {
        _errorMessage = friendlyKernelError(QString());
    }
    _state = TunnelState::failed;
    _connectRunning = false;
    notify();
    co_return true;
}

QCoro::Task<void> TunnelController::fileKernelTicket(QString error, QString protocol,
                                                     std::optional<QString> configText)
{
    // The user may have turned the report off ("匿名诊断上报").
    if (!DiagnosticReportsSetting::load())
        co_return;
    QPointer<TunnelController> self(this);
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

QCoro::Task<void> TunnelController::autoConnectAsync()
{
    if (_state == TunnelState::connecting || _state == TunnelState::disconnecting
        || _state == TunnelState::connected)
        co_return;
    QPointer<TunnelController> self(this);
    QElapsedTimer watch;
    watch.start();
    const QStringList protocols{kDefaultProtocol};
    QString errorText;
    for (const QString &protocol : protocols) {
        if (watch.elapsed() > _timings.autoConnectBudget.count()) {
            errorText = QStringLiteral("连接超时，请检查网络后重试");
            break;
        }
        const bool ran = co_await connectAsync(protocol);
        if (!self || !ran)
            co_return;
        if (_state == TunnelState::connected)
            co_return;
        errorText = _errorMessage.value_or(QString());
        if (isAccountConnectFailure(errorText))
            break;
    }
    _errorMessage = errorText.isEmpty() ? QStringLiteral("连接失败") : friendlyKernelError(errorText);
    _protocol = _lastNode && !_lastNode->protocol.isEmpty() ? _lastNode->protocol : kDefaultProtocol;
    _state = TunnelState::failed;
    notify();
}

// ---------------------------------------------------------------------------------------------
// Disconnect / reconnect

QCoro::Task<void> TunnelController::disconnectAsync()
{
    _stopLiveness();
    if (_state != TunnelState::connected)
        co_return;
    QPointer<TunnelController> self(this);
    ++_tunnelGeneration;
    _disconnectRunning = true;
    _state = TunnelState::disconnecting;
    markStepStart();
    _step = 1;
    notify();

    try {
        co_await _api->del(QStringLiteral("/v1/connect"));
    } catch (...) {
        // The service forgets the session on its own; the local teardown matters.
    }
    if (!self)
        co_return;
    _step = 2;
    notify();

    std::exception_ptr failure;
    try {
        co_await _engine->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (!failure) {
        if (_protocol == kWireguard && _wgPublicKey) {
            try {
                co_await _api->disconnectRaw(*_wgPublicKey);
            } catch (...) {
            }
            if (!self)
                co_return;
        }
        _clientAddress.reset();
        _wgPublicKey.reset();
        _connectedAt = QDateTime();
        _step = 3;
        notify();
        co_await holdSinceStepStart();
        if (!self)
            co_return;
        _state = TunnelState::idle;
        _exitIp.reset();
        _stopSpeedProbe();
        _stopHeartbeat();
        _step = 0;
    } else {
        _errorMessage = userMessage(failure, QStringLiteral("断开失败，请重试"));
        _state = TunnelState::failed;
    }
    _disconnectRunning = false;
    notify();
}

namespace {

// Tells the service that the tunnel is gone. A free coroutine: it may outlive the controller
// when the program ends before the service answers.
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

QCoro::Task<bool> TunnelController::shutdownAsync(std::chrono::milliseconds limit)
{
    // Unlike a disconnect, the core goes before the service is told: a service that answers
    // slowly must not keep the core running past the program's end. No screen is left to show
    // the busy state, so there is no minimum hold either.
    QElapsedTimer watch;
    watch.start();
    _closed = true;
    _stopLiveness();
    _stopHeartbeat();
    _stopSpeedProbe();
    if (_state == TunnelState::idle)
        co_return true;
    QPointer<TunnelController> self(this);
    const bool tellService = _state == TunnelState::connected;
    std::optional<QString> wgPublicKey = _protocol == kWireguard ? _wgPublicKey : std::nullopt;
    ++_tunnelGeneration;
    _state = TunnelState::disconnecting;
    notify();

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
    _clientAddress.reset();
    _wgPublicKey.reset();
    _connectedAt = QDateTime();
    _exitIp.reset();
    _step = 0;
    _state = TunnelState::idle;
    notify();
    co_return stopped;
}

QCoro::Task<void> TunnelController::reconnectAsync()
{
    if (_state == TunnelState::connecting || _state == TunnelState::disconnecting)
        co_return;
    QPointer<TunnelController> self(this);
    co_await disconnectAsync();
    if (!self)
        co_return;
    co_await pauseFor(_timings.reconnectPause);
    if (!self)
        co_return;
    co_await connectAsync(_protocol);
}

// ---------------------------------------------------------------------------------------------
// Nodes and routing mode

QCoro::Task<void> TunnelController::selectNodeAsync(QString code, QString name, std::optional<QString> region,
                                                    std::optional<QString> protocol)
{
    _selectedCode = code;
    _selectedName = name;
    if (region) {
        _selectedRegion = region;
        _nodeRegion = region;
    }
    _lastNode = LastNode{code, name, protocol.value_or(_protocol)};
    _lastNode->save();
    notify();
    co_return;
}

QCoro::Task<void> TunnelController::connectToNodeAsync(QString code, QString name, std::optional<QString> region)
{
    QPointer<TunnelController> self(this);
    co_await selectNodeAsync(code, name, region);
    if (!self)
        co_return;
    if (_state == TunnelState::connected) {
        co_await disconnectAsync();
        if (!self)
            co_return;
    }
    co_await autoConnectAsync();
}

QCoro::Task<void> TunnelController::setRoutingModeAsync(QString mode)
{
    if (mode == _routingMode)
        co_return;
    if (!isRoutingMode(mode)) {
        qCWarning(lcVpn) << "[tunnel] ignoring unknown routing mode" << mode;
        co_return;
    }
    _routingMode = mode;
    notify();
    QSaveFile file(routingModeFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(mode.toUtf8());
        file.commit();
    }
    if (_state == TunnelState::connected || _state == TunnelState::connecting)
        co_await reconnectAsync();
}

QCoro::Task<void> TunnelController::loadRoutingModeAsync()
{
    QFile file(routingModeFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return;
    const QString mode = QString::fromUtf8(file.readAll()).trimmed();
    if (!isRoutingMode(mode))
        co_return;
    _routingMode = mode;
    notify();
}

QCoro::Task<void> TunnelController::loadLastNodeAsync()
{
    QPointer<TunnelController> self(this);
    _lastNode = LastNode::load();
    co_await loadRoutingModeAsync();
    if (!self)
        co_return;
    if (_lastNode) {
        if (!_selectedCode || _selectedCode->isEmpty()) {
            _selectedCode = _lastNode->code;
            _selectedName = _lastNode->name;
        }
        if (!_nodeName) {
            _nodeName = _lastNode->name;
            _nodeCode = _lastNode->code;
        }
    }
    notify();
}

QCoro::Task<void> TunnelController::checkPreviousCrashAsync()
{
    // The engine keeps no record of how the previous core run ended, so there is nothing to
    // report; the hook stays so that an engine that does keep one can be asked here.
    co_return;
}

} // namespace torvel
