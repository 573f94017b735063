#pragma once

#include "core/vpn/tunnel_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ApiClient;
class AutoReconnect;
class ConfigRepository;
class ConnectivityEvents;
class SessionController;
class TunnelController;
class TunnelKeeper;
class VpnEngine;

// The one proxy-core engine of the run and how to clear cores left over by an earlier run.
struct EngineParts {
    std::unique_ptr<QObject> owner;                       // keeps the engine alive
    VpnEngine *engine = nullptr;
    std::function<QCoro::Task<void>()> cleanupOrphans;
};
using EngineFactory = std::function<EngineParts()>;

// The engine of this platform (WindowsVpnEngine on Windows).
EngineParts createPlatformEngineParts();

// The tray tooltip line for a tunnel state and node name.
QString trayTip(TunnelState state, const QString &nodeName);

// The root screen's state: builds the session, the engine, the tunnel controller and what keeps
// the tunnel up, starts their restoring work in a fixed order without waiting for any of it, and
// mirrors the tunnel state into the tray over the window channel, with a system notification on
// every unexpected end of the tunnel and on its recovery.
class RootState : public QObject {
    Q_OBJECT
public:
    // `trace` (tests) hears the name of every startup step as it is taken.
    RootState(ApiClient *api, ConfigRepository *repo, EngineFactory engineFactory,
              std::function<void(QString)> trace = {}, QObject *parent = nullptr);
    ~RootState() override;

    SessionController *session() const { return _session; }
    TunnelController *tunnel() const { return _tunnel; }
    ConfigRepository *repository() const { return _repo; }
    // Resume and network-change detectors (tests emit their signals).
    ConnectivityEvents *connectivity() const { return _connectivity; }
    TunnelKeeper *keeper() const { return _keeper; }
    AutoReconnect *autoReconnect() const;

    // The one-shot callback after the first frame: the crash check of the previous run.
    void onFirstFrame();

    // Whether the window is on screen (neither hidden to the tray nor minimised): the one source
    // of this fact for everything that only feeds the screen. The tunnel's rate sampler follows
    // it here; the screens follow windowShownChanged.
    bool windowShown() const { return _windowShown; }
    void setWindowShown(bool shown);

    // Takes a running tunnel down before the program ends, waiting at most `limit`.
    QCoro::Task<void> shutdown(std::chrono::milliseconds limit);

    // The tray mirror, run on every notification of the tunnel controller.
    void _syncTrayState();
    QString _trayTip(TunnelState state) const;

signals:
    void windowShownChanged(bool shown);

private:
    void step(const char *name);
    QCoro::Task<void> _loadConfig();

    ApiClient *_api;
    QPointer<ConfigRepository> _repo;
    std::function<void(QString)> _trace;
    SessionController *_session = nullptr;
    EngineParts _engine;
    TunnelController *_tunnel = nullptr;
    ConnectivityEvents *_connectivity = nullptr;
    TunnelKeeper *_keeper = nullptr;
    std::optional<TunnelState> _lastTrayState;
    bool _firstFrameSeen = false;
    bool _windowShown = true;
};

} // namespace torvel
