// The probes and timers of TunnelController that prove a new tunnel carries traffic and then
// watch it while it is up.
#include "core/vpn/tunnel_controller.h"

#include "core/net/api_client.h"
#include "core/net/transport_error.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/tunnel_probes.h"

#include <QTimer>

#include <QCoroTimer>

#include <algorithm>

namespace torvel {

namespace {

constexpr qint64 kRateCap = 1073741824;  // 1 GiB/s: anything above is a counter glitch
constexpr int kRateHistory = 30;

const QString kNetworkLost = QStringLiteral("网络已断开，隧道不可用");
const QString kCoreEnded = QStringLiteral("内核意外退出，连接已断开");

// Stops a periodic timer and forgets it (deleted later: it may be the sender being handled).
void dropTimer(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

} // namespace

QCoro::Task<void> TunnelController::_verifyEgress()
{
    QPointer<TunnelController> self(this);
    const QStringList urls = _egressUrls;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            co_await pauseFor(_timings.egressPassPause);
            if (!self)
                co_return;
        }
        for (const QString &url : urls) {
            const auto body = co_await probeGet(QUrl(url), _timings.probeConnect, _timings.probeResponse);
            if (!self)
                co_return;
            if (!body)
                continue;
            // Any answer proves the way out; when it happens to show our address, keep it.
            if (const auto ip = findIpv4(QString::fromUtf8(*body)))
                _exitIp = ip;
            co_return;
        }
    }
    throw StateError(QStringLiteral("隧道已建立但无法上网（链路可能被运营商阻断）"));
}

QCoro::Task<void> TunnelController::_fetchExitIp()
{
    QPointer<TunnelController> self(this);
    const quint64 generation = _tunnelGeneration;
    const QStringList urls = _exitIpUrls;
    for (const QString &url : urls) {
        const auto body = co_await probeGet(QUrl(url), _timings.probeConnect, _timings.probeResponse,
                                            QByteArrayLiteral("curl/8"));
        // An answer that comes after the tunnel was torn down or replaced describes no current tunnel.
        if (!self || generation != _tunnelGeneration)
            co_return;
        if (!body)
            continue;
        if (const auto ip = findIpv4(QString::fromUtf8(*body).trimmed())) {
            _exitIp = ip;
            notify();
            co_return;
        }
    }
}

QCoro::Task<void> TunnelController::measureLatencyAsync(QString host, std::int64_t port)
{
    QPointer<TunnelController> self(this);
    const auto elapsed = co_await tcpConnectMillis(host, static_cast<int>(std::clamp<std::int64_t>(port, -1, 65536)),
                                                   _timings.latencyConnect);
    if (!self)
        co_return;
    _latencyMs = elapsed;
    notify();
}

// --- heartbeat ---------------------------------------------------------------------------------

void TunnelController::firePing()
{
    runDetached(_api->ping());
}

void TunnelController::_startHeartbeat()
{
    _stopHeartbeat();
    firePing();
    _heartbeatTimer = new QTimer(this);
    QObject::connect(_heartbeatTimer, &QTimer::timeout, this, &TunnelController::firePing);
    _heartbeatTimer->start(_timings.heartbeatPeriod);
}

void TunnelController::_stopHeartbeat()
{
    dropTimer(_heartbeatTimer);
}

// --- liveness ----------------------------------------------------------------------------------

void TunnelController::_startLiveness()
{
    _stopLiveness();
    _livenessTimer = new QTimer(this);
    QTimer *timer = _livenessTimer;
    QObject::connect(timer, &QTimer::timeout, this, [this, timer] { runDetached(livenessTick(timer)); });
    timer->start(_timings.livenessPeriod);
}

void TunnelController::_stopLiveness()
{
    dropTimer(_livenessTimer);
    _livenessFailures = 0;
}

QCoro::Task<void> TunnelController::livenessTick(QTimer *timer)
{
    QPointer<TunnelController> self(this);
    // Cancels the timer that fired this tick, unless a newer one has replaced it meanwhile.
    auto cancelThisTimer = [this, timer] {
        if (_livenessTimer == timer)
            dropTimer(_livenessTimer);
    };
    if (_state != TunnelState::connected) {
        cancelThisTimer();
        co_return;
    }
    bool alive = true;
    try {
        co_await _api->get(QStringLiteral("/v1/me"));
    } catch (...) {
        alive = false;
    }
    if (!self)
        co_return;
    if (alive) {
        _livenessFailures = 0;
        co_return;
    }
    _livenessFailures += 1;
    if (_livenessFailures <= 1)
        co_return;
    // Two failures in a row: the tunnel no longer reaches the service.
    cancelThisTimer();
    co_await _endTunnel(kNetworkLost);
}

// --- the tunnel's own end and the check on demand ----------------------------------------------

void TunnelController::onCoreExited()
{
    // Only a connected tunnel is lost this way: a connect or a disconnect under way deals with
    // the core's end itself.
    if (_state != TunnelState::connected)
        return;
    _stopLiveness();
    runDetached(_endTunnel(kCoreEnded));
}

QCoro::Task<void> TunnelController::_endTunnel(QString reason)
{
    QPointer<TunnelController> self(this);
    ++_tunnelGeneration;
    _errorMessage = reason;
    _state = TunnelState::failed;
    _connectedAt = QDateTime();
    notify();
    // The heartbeat and the rate sampler keep running until the next connect or a disconnect.
    try {
        co_await _engine->stop();
    } catch (...) {
    }
    if (self)
        emit tunnelLost(reason);
}

QCoro::Task<bool> TunnelController::tunnelWorksAsync()
{
    QPointer<TunnelController> self(this);
    // The core answers on its controller only while it runs and serves.
    const std::optional<TrafficTotals> totals = co_await _engine->trafficStats();
    if (!self || !totals)
        co_return false;
    bool reached = true;
    try {
        co_await _verifyEgress();
    } catch (...) {
        reached = false;
    }
    co_return reached;
}

// --- rate sampler ------------------------------------------------------------------------------

void TunnelController::_startSpeedProbe()
{
    _speedProbeOn = true;
    _resetRates();
    if (_ratesShown)
        _runSpeedTimer();
}

void TunnelController::_stopSpeedProbe()
{
    _speedProbeOn = false;
    _resetRates();
}

void TunnelController::_resetRates()
{
    dropTimer(_speedTimer);
    ++_speedGeneration;  // a sample still on its way belongs to no one
    _lastDownTotal = 0;
    _lastUpTotal = 0;
    _downRate = 0;
    _upRate = 0;
    _rateSamples.clear();
}

void TunnelController::_runSpeedTimer()
{
    _speedTimer = new QTimer(this);
    QObject::connect(_speedTimer, &QTimer::timeout, this, [this] { runDetached(speedTick(_speedGeneration)); });
    _speedTimer->start(_timings.ratePeriod);
}

void TunnelController::setRatesShown(bool shown)
{
    if (shown == _ratesShown)
        return;
    _ratesShown = shown;
    if (!_speedProbeOn)
        return;
    // Figures from before the pause would pass for current ones: the history starts over.
    _resetRates();
    if (shown) {
        _runSpeedTimer();
        // This sample records the totals; the next one gives the rates.
        runDetached(speedTick(_speedGeneration));
    }
    notify();
}

QCoro::Task<void> TunnelController::speedTick(quint64 generation)
{
    QPointer<TunnelController> self(this);
    const std::optional<TrafficTotals> totals = co_await _engine->trafficStats();
    // A sample that arrives after the sampler was stopped or restarted belongs to no one.
    if (!self || generation != _speedGeneration || !totals)
        co_return;
    const std::int64_t down = totals->download;
    const std::int64_t up = totals->upload;
    if (_lastDownTotal > 0 || _lastUpTotal > 0) {
        // A core restart resets its totals; that shows as one sample of 0, never a negative rate.
        _downRate = std::clamp<qint64>(down - _lastDownTotal, 0, kRateCap);
        _upRate = std::clamp<qint64>(up - _lastUpTotal, 0, kRateCap);
        _rateSamples.append(_downRate);
        while (_rateSamples.size() > kRateHistory)
            _rateSamples.removeFirst();
        runDetached(_engine->logDiag(QStringLiteral("probe down=%1 up=%2").arg(_downRate).arg(_upRate)));
        notify();
    }
    _lastDownTotal = down;
    _lastUpTotal = up;
}

} // namespace torvel
