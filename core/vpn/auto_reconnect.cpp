#include "core/vpn/auto_reconnect.h"

#include "core/storage/local_state.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/kernel_error_wording.h"
#include "core/vpn/tunnel_controller.h"

namespace torvel {

AutoReconnect::AutoReconnect(TunnelController *tunnel, QString dataDir, QObject *parent)
    : QObject(parent), _tunnel(tunnel), _dataDir(dataDir.isEmpty() ? appDataDir() : std::move(dataDir)),
      _enabled(AutoReconnectSetting::load(_dataDir))
{
}

void AutoReconnect::setEnabled(bool on)
{
    if (on == _enabled)
        return;
    _enabled = on;
    AutoReconnectSetting::save(on, _dataDir);
    emit changed();
}

void AutoReconnect::tunnelEnded()
{
    if (_enabled && !_running)
        runDetached(series());
}

QCoro::Task<void> AutoReconnect::series()
{
    QPointer<AutoReconnect> self(this);
    QPointer<TunnelController> tunnel = _tunnel;
    if (!tunnel)
        co_return;
    _running = true;
    const auto pauses = tunnel->timings().autoReconnectPauses;
    for (const auto pause : pauses) {
        const quint64 generation = tunnel->tunnelGeneration();
        co_await pauseFor(pause);
        if (!self)
            co_return;
        if (!tunnel || !_enabled || !tunnel->isFailed() || generation != tunnel->tunnelGeneration()
            || !tunnel->signedIn())
            break;
        co_await tunnel->connectAsync(tunnel->protocol());
        if (!self)
            co_return;
        if (!tunnel)
            break;
        if (tunnel->isConnected()) {
            emit recovered();
            break;
        }
        if (isAccountConnectFailure(tunnel->errorMessage()))
            break;
    }
    _running = false;
}

} // namespace torvel
