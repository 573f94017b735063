#include "core/vpn/tunnel_controller.h"

#include "core/settings/app_settings.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/heartbeat.h"
#include "core/vpn/kernel_error_wording.h"
#include "core/vpn/liveness_watch.h"
#include "core/vpn/rate_sampler.h"

#include <QElapsedTimer>

namespace torvel {

namespace {

const QString kDefaultProtocol = QStringLiteral("vless-reality");

std::optional<QString> givenText(const QString &text)
{
    // From QML an omitted argument arrives as an empty text: treat it as "not given".
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

TunnelController::TunnelController(ApiClient *api, VpnEngine *engine, SessionController *session,
                                   QObject *parent)
    : QObject(parent), _api(api), _engine(engine)
{
    _monitors.heartbeat = new Heartbeat(api, &_timings, this);
    _monitors.liveness = new LivenessWatch(api, &_timings, [this] { return isConnected(); }, this);
    _monitors.rates = new RateSampler(engine, &_timings, this);
    _monitors.endpoints = ProbeEndpoints{appSettings().egressUrls, appSettings().exitIpUrls};
    _sequence = new ConnectSequence(api, engine, session, &_timings, &_status, &_selection, &_monitors, this);
    QObject::connect(_sequence, &ConnectSequence::changed, this, &TunnelController::changed);
    QObject::connect(_sequence, &ConnectSequence::tunnelLost, this, &TunnelController::tunnelLost);
    QObject::connect(_monitors.rates, &RateSampler::changed, this, &TunnelController::changed);
    if (_engine) {
        _engine->setCoreExitHandler([sequence = QPointer<ConnectSequence>(_sequence)] {
            if (sequence)
                sequence->coreExited();
        });
    }
}

TunnelController::~TunnelController() = default;

void TunnelController::setProbeEndpoints(QStringList egressUrls, QStringList exitIpUrls)
{
    _monitors.endpoints = ProbeEndpoints{std::move(egressUrls), std::move(exitIpUrls)};
}

QVariant TunnelController::lastNodeValue() const
{
    const std::optional<LastNode> &last = _selection.lastNode();
    if (!last)
        return {};
    return QVariantMap{{QStringLiteral("code"), last->code},
                       {QStringLiteral("name"), last->name},
                       {QStringLiteral("protocol"), last->protocol}};
}

void TunnelController::setNodes(const QVariantList &nodes)
{
    _selection.setNodes(nodes);
    notify();
}

qint64 TunnelController::downRate() const { return _monitors.rates->downRate(); }
qint64 TunnelController::upRate() const { return _monitors.rates->upRate(); }
const QList<qint64> &TunnelController::rateSamples() const { return _monitors.rates->samples(); }
bool TunnelController::ratesShown() const { return _monitors.rates->shown(); }
void TunnelController::setRatesShown(bool shown) { _monitors.rates->setShown(shown); }
bool TunnelController::rateSamplerRunning() const { return _monitors.rates->running(); }

QVariantList TunnelController::rateSampleValues() const
{
    QVariantList out;
    out.reserve(rateSamples().size());
    for (qint64 sample : rateSamples())
        out << sample;
    return out;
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
    runDetached(selectNodeAsync(code, name, givenText(region), givenText(protocol)));
}

void TunnelController::connectToNode(const QString &code, const QString &name, const QString &region)
{
    runDetached(connectToNodeAsync(code, name, givenText(region)));
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect (the sequence), and what is composed of them

QCoro::Task<bool> TunnelController::connectAsync(QString protocol)
{
    return _sequence->connect(std::move(protocol));
}

QCoro::Task<void> TunnelController::disconnectAsync()
{
    return _sequence->disconnect();
}

QCoro::Task<bool> TunnelController::shutdownAsync(std::chrono::milliseconds limit)
{
    return _sequence->shutdown(limit);
}

QCoro::Task<void> TunnelController::measureLatencyAsync(QString host, std::int64_t port)
{
    return _sequence->measureLatency(std::move(host), port);
}

QCoro::Task<void> TunnelController::autoConnectAsync()
{
    if (isConnecting() || isDisconnecting() || isConnected())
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
        if (isConnected())
            co_return;
        errorText = errorMessage();
        if (isAccountConnectFailure(errorText))
            break;
    }
    const std::optional<LastNode> &last = _selection.lastNode();
    _status.errorMessage = errorText.isEmpty() ? QStringLiteral("连接失败") : friendlyKernelError(errorText);
    _status.protocol = last && !last->protocol.isEmpty() ? last->protocol : kDefaultProtocol;
    _status.state = TunnelState::failed;
    notify();
}

QCoro::Task<void> TunnelController::reconnectAsync()
{
    if (isConnecting() || isDisconnecting())
        co_return;
    QPointer<TunnelController> self(this);
    co_await disconnectAsync();
    if (!self)
        co_return;
    co_await pauseFor(_timings.reconnectPause);
    if (!self)
        co_return;
    co_await connectAsync(_status.protocol);
}

QCoro::Task<bool> TunnelController::tunnelWorksAsync()
{
    QPointer<TunnelController> self(this);
    // The core answers on its controller only while it runs and serves.
    const std::optional<TrafficTotals> totals = co_await _engine->trafficStats();
    if (!self || !totals)
        co_return false;
    const EgressCheck check = co_await checkEgress(_monitors.endpoints.egress, _timings);
    if (!self)
        co_return false;
    if (check.exitIp)
        _status.exitIp = check.exitIp;
    co_return check.reached;
}

// ---------------------------------------------------------------------------------------------
// Nodes and routing mode (the selection)

QCoro::Task<void> TunnelController::selectNodeAsync(QString code, QString name, std::optional<QString> region,
                                                    std::optional<QString> protocol)
{
    _selection.select(code, name, region, protocol.value_or(_status.protocol));
    if (region)
        _status.nodeRegion = region;
    notify();
    co_return;
}

QCoro::Task<void> TunnelController::connectToNodeAsync(QString code, QString name, std::optional<QString> region)
{
    QPointer<TunnelController> self(this);
    co_await selectNodeAsync(code, name, region);
    if (!self)
        co_return;
    if (isConnected()) {
        co_await disconnectAsync();
        if (!self)
            co_return;
    }
    co_await autoConnectAsync();
}

QCoro::Task<void> TunnelController::setRoutingModeAsync(QString mode)
{
    if (!_selection.setRoutingMode(mode))
        co_return;
    notify();
    if (isConnected() || isConnecting())
        co_await reconnectAsync();
}

QCoro::Task<void> TunnelController::loadRoutingModeAsync()
{
    if (_selection.loadRoutingMode())
        notify();
    co_return;
}

QCoro::Task<void> TunnelController::loadLastNodeAsync()
{
    _selection.loadLastNode();
    _selection.loadRoutingMode();
    // Before the first connect the home shows the remembered node.
    const std::optional<LastNode> &last = _selection.lastNode();
    if (last && !_status.nodeName) {
        _status.nodeName = last->name;
        _status.nodeCode = last->code;
    }
    notify();
    co_return;
}

QCoro::Task<void> TunnelController::checkPreviousCrashAsync()
{
    // The engine keeps no record of how the previous core run ended, so there is nothing to
    // report; the hook stays so that an engine that does keep one can be asked here.
    co_return;
}

} // namespace torvel
