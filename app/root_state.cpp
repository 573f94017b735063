#include "app/root_state.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_store.h"
#include "core/config/config_repository.h"
#include "core/logging/log_categories.h"
#include "core/platform/connectivity_events.h"
#include "core/session/session_controller.h"
#include "core/storage/local_state.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/connect_on_start.h"
#include "core/vpn/platform_vpn_engine.h"
#include "core/vpn/tunnel_controller.h"
#include "core/vpn/tunnel_journal.h"
#include "core/vpn/tunnel_keeper.h"
#include "core/window/window_controls.h"

#include <QDebug>

namespace torvel {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// A free coroutine, not a capturing lambda: the lambda object would be gone while it waits.
QCoro::Task<void> disconnectTunnelIfUp(QPointer<TunnelController> tunnel)
{
    if (!tunnel || tunnel->state() == TunnelState::idle)
        co_return;
    co_await tunnel->disconnectAsync();
}

} // namespace

EngineParts createPlatformEngineParts()
{
    std::unique_ptr<CoreVpnEngine> engine = createPlatformVpnEngine();
    EngineParts parts;
    parts.engine = engine.get();
    QPointer<CoreVpnEngine> guard(engine.get());
    parts.cleanupOrphans = [guard]() -> QCoro::Task<void> {
        return guard ? guard->cleanupOrphans() : []() -> QCoro::Task<void> { co_return; }();
    };
    parts.owner = std::move(engine);
    return parts;
}

QString trayTip(TunnelState state, const QString &nodeName)
{
    const QString brand = QStringLiteral("TorvelVPN");
    const bool named = !nodeName.isEmpty();
    switch (state) {
    case TunnelState::idle:
        return named ? brand + kDot + QStringLiteral("未连接") + kDot + QStringLiteral("上次：") + nodeName
                     : brand + kDot + QStringLiteral("未连接");
    case TunnelState::connecting:
        return named ? brand + kDot + QStringLiteral("正在连接 ") + nodeName
                     : brand + kDot + QStringLiteral("正在连接");
    case TunnelState::connected:
        return named ? brand + kDot + QStringLiteral("已连接") + kDot + nodeName
                     : brand + kDot + QStringLiteral("已连接");
    case TunnelState::disconnecting:
        return brand + kDot + QStringLiteral("正在断开");
    case TunnelState::failed:
        return brand + kDot + QStringLiteral("连接失败");
    }
    return brand;
}

RootState::RootState(ApiClient *api, ConfigRepository *repo, EngineFactory engineFactory,
                     std::function<void(QString)> trace, QObject *parent)
    : QObject(parent), _api(api), _repo(repo), _trace(std::move(trace))
{
    // 1. The crash check waits for the first frame (onFirstFrame, connected by the entry).
    step("postFrameCallback");
    // 2.-3. Session over the stored credentials; it starts as `restoring`.
    auto *auth = new AuthService(_api, AuthStore(), this);
    _session = new SessionController(auth, this);
    step("session");
    // 4. The one engine; cores left over by an earlier run go first.
    _engine = engineFactory();
    step("engine");
    if (_engine.cleanupOrphans) {
        _engine.cleanupOrphans();
        step("cleanupOrphans");
    }
    // 5. The tunnel controller, idle.
    _tunnel = new TunnelController(_api, _engine.engine, _session, this);
    new TunnelJournal(_tunnel, this);
    step("tunnel");
    // 6. Every sign-out takes the tunnel down first.
    QPointer<TunnelController> tunnel(_tunnel);
    _session->setTunnelDisconnectHook([tunnel] { return disconnectTunnelIfUp(tunnel); });
    step("disconnectHook");
    // 7. Mirror the tunnel into the tray.
    connect(_tunnel, &TunnelController::changed, this, &RootState::_syncTrayState);
    step("trayListener");
    // The check after a resume or a network change, the automatic reconnect, and their notices.
    _connectivity = createPlatformConnectivityEvents(this);
    _keeper = new TunnelKeeper(_tunnel, _connectivity, QString(), this);
    connect(_keeper, &TunnelKeeper::notice, this, [](const QString &text) { WindowControls::showTrayNotice(text); });
    step("tunnelKeeper");
    // 8.-10. Restore, none waiting for another.
    _session->bootstrap();
    step("sessionBootstrap");
    QCoro::Task<void> lastNodeLoaded = _tunnel->loadLastNodeAsync();
    step("loadLastNode");
    _loadConfig();
    // "启动后自动连接": once the sign-in and the last node are back.
    if (ConnectOnStartSetting::load()) {
        runDetached(connectOnStart(_session, _tunnel, std::move(lastNodeLoaded)));
        step("connectOnStart");
    } else {
        runDetached(std::move(lastNodeLoaded));
    }
}

RootState::~RootState()
{
    // Only the tray mirror is undone; controllers and a running core are left alone.
    if (_tunnel)
        disconnect(_tunnel, &TunnelController::changed, this, &RootState::_syncTrayState);
    // The controllers go before the engine they use (children would outlive the member).
    delete _keeper;
    _keeper = nullptr;
    delete _tunnel;
    _tunnel = nullptr;
}

AutoReconnect *RootState::autoReconnect() const
{
    return _keeper ? _keeper->autoReconnect() : nullptr;
}

void RootState::step(const char *name)
{
    if (_trace)
        _trace(QString::fromLatin1(name));
}

QCoro::Task<void> RootState::_loadConfig()
{
    QPointer<ConfigRepository> repo = _repo;
    QPointer<RootState> self(this);
    if (!repo)
        co_return;
    step("configBootstrap");
    co_await repo->bootstrap();  // never fails
    if (!repo)
        co_return;
    if (self)
        self->step("configRefresh");
    co_await repo->refresh();  // the one network refresh of this run
}

void RootState::onFirstFrame()
{
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    step("checkPreviousCrash");
    _tunnel->checkPreviousCrash();
}

void RootState::setWindowShown(bool shown)
{
    if (shown == _windowShown)
        return;
    _windowShown = shown;
    // The tray's tooltip names the state and the node, never the rates.
    _tunnel->setRatesShown(shown);
    emit windowShownChanged(shown);
}

QString RootState::_trayTip(TunnelState state) const
{
    QString name = _tunnel->nodeName();
    if (name.isEmpty() && _tunnel->lastNode())
        name = _tunnel->lastNode()->name;
    return trayTip(state, name);
}

void RootState::_syncTrayState()
{
    const TunnelState state = _tunnel->state();
    if (_lastTrayState == state)
        return;  // a node change alone does not touch the tray
    _lastTrayState = state;
    WindowControls::setTrayState(state == TunnelState::connected);
    WindowControls::setTrayTip(_trayTip(state));
}

QCoro::Task<void> RootState::shutdown(std::chrono::milliseconds limit)
{
    QPointer<TunnelController> tunnel(_tunnel);
    if (!tunnel || tunnel->state() == TunnelState::idle)
        co_return;
    const bool stopped = co_await tunnel->shutdownAsync(limit);
    // Otherwise the orphan cleanup of the next start removes whatever is still running.
    if (!stopped)
        qCWarning(lcVpn) << "exit: the core did not stop in time";
}

} // namespace torvel
