#include "features/settings/settings_model.h"

#include "controls/torvel_dialogs.h"
#include "core/net/error_wording.h"
#include "core/platform/program_version.h"
#include "core/storage/local_state.h"
#include "core/vpn/bounded_wait.h"
#include "features/status/routing_modes.h"
#include "services/screen_services.h"

namespace torvel {

SettingsModel::SettingsModel(QObject *parent)
    : QObject(parent), _diagnostics(DiagnosticReportsSetting::load()), _connectOnStart(ConnectOnStartSetting::load()),
      _autostart(createPlatformAutostart())
{
    runDetached(readAutostart());
    setTunnel(ScreenServices::instance()->tunnel());
    setAutoReconnectSwitch(ScreenServices::instance()->autoReconnect());
}

void SettingsModel::setAutoReconnectSwitch(AutoReconnect *autoReconnect)
{
    if (autoReconnect == _autoReconnect)
        return;
    QObject::disconnect(_autoReconnectConnection);
    _autoReconnect = autoReconnect;
    if (_autoReconnect)
        _autoReconnectConnection = connect(_autoReconnect, &AutoReconnect::changed, this, &SettingsModel::notifyShown);
    notifyShown();
}

void SettingsModel::setTunnel(TunnelController *tunnel)
{
    if (tunnel == _tunnel)
        return;
    QObject::disconnect(_tunnelConnection);
    _tunnel = tunnel;
    // The routing row follows the tunnel's mode; the tunnel's other news (a rate sample every
    // second while connected) changes nothing here and notifies nothing.
    if (_tunnel)
        _tunnelConnection = connect(_tunnel, &TunnelController::changed, this, &SettingsModel::notifyShown);
    notifyShown();
}

void SettingsModel::notifyShown()
{
    if (_shown.update(*this))
        emit changed();
}

QString SettingsModel::routingMode() const
{
    return _tunnel ? _tunnel->routingMode() : QStringLiteral("smart");
}

QString SettingsModel::onOffText(bool on)
{
    return on ? QStringLiteral("已开启") : QStringLiteral("已关闭");
}

QVariantList SettingsModel::routingOptions() const
{
    return routingModeRows(routingMode());
}

QString SettingsModel::versionText() const
{
    // Release date, version, skin: the values of this build.
    const QString version = programVersion();
    const QString date = releaseDate(version);
    return (date.isEmpty() ? QString() : date + QStringLiteral(" · ")) + version + QStringLiteral(" · PC 暖白皮肤");
}

QString SettingsModel::footerText() const
{
    return QStringLiteral("TorvelVPN · 仅用于合法合规的网络加速");
}

void SettingsModel::setWaitNoticeMs(int ms)
{
    if (ms == _waitNoticeMs)
        return;
    _waitNoticeMs = ms;
    notifyShown();
}

void SettingsModel::toggleAutoReconnect()
{
    // Kept by the switch itself, which notifies this model.
    if (_autoReconnect)
        _autoReconnect->setEnabled(!_autoReconnect->enabled());
}

void SettingsModel::toggleDiagnostics()
{
    _diagnostics = !_diagnostics;
    DiagnosticReportsSetting::save(_diagnostics);
    notifyShown();
}

void SettingsModel::toggleConnectOnStart()
{
    _connectOnStart = !_connectOnStart;
    ConnectOnStartSetting::save(_connectOnStart);
    notifyShown();
}

QString SettingsModel::autostartText() const
{
    return _autostartOn ? onOffText(*_autostartOn) : QStringLiteral("读取中…");
}

void SettingsModel::toggleAutostart()
{
    if (!_autostartOn || _autostartBusy)
        return;
    runDetached(_changeAutostart(this, _autostart, !*_autostartOn));
}

QCoro::Task<void> SettingsModel::_changeAutostart(QPointer<SettingsModel> model, std::shared_ptr<Autostart> autostart,
                                                  bool on)
{
    model->_autostartBusy = true;
    const bool written = co_await autostart->setEnabled(on);
    if (!model)
        co_return;
    co_await model->readAutostart();
    if (!model)
        co_return;
    model->_autostartBusy = false;
    if (!written)
        emit model->notice(on ? QStringLiteral("开启开机自动启动失败，请稍后重试")
                              : QStringLiteral("关闭开机自动启动失败，请稍后重试"), 0);
}

QCoro::Task<void> SettingsModel::readAutostart()
{
    const QPointer<SettingsModel> self(this);
    const std::shared_ptr<Autostart> autostart = _autostart;
    const bool on = co_await autostart->enabled();
    if (!self)
        co_return;
    _autostartOn = on;
    notifyShown();
}

void SettingsModel::chooseRouting(const QVariant &identifier)
{
    if (!_tunnel || !identifier.isValid() || identifier.isNull())
        return;
    const QString mode = identifier.toString();
    if (mode.isEmpty())
        return;
    _tunnel->setRoutingMode(mode);
}

void SettingsModel::repair()
{
    _repair().then([] {});
}

void SettingsModel::startRepair(QObject *context)
{
    _repairFlow(context).then([] {});
}

QCoro::Task<void> SettingsModel::_repairFlow(QPointer<QObject> context)
{
    const QPointer<SettingsModel> self(this);
    ConfirmOptions options;
    options.title = QStringLiteral("修复虚拟网卡");
    options.message = QStringLiteral("将清理系统里损坏的 wintun 虚拟网卡组件，需要几秒钟。\n修复完成后重新点击连接即可。");
    options.icon = QStringLiteral("build_circle");
    options.confirmText = QStringLiteral("开始修复");
    options.cancelText = QStringLiteral("取消");
    const std::optional<bool> confirmed = co_await showTorvelConfirm(context.data(), options);
    if (!self || !confirmed.value_or(false))
        co_return;
    co_await self->_repair();
}

QCoro::Task<void> SettingsModel::_repair()
{
    const QPointer<SettingsModel> self(this);
    const QPointer<TunnelController> tunnel = _tunnel;
    if (_repairing || !tunnel || !tunnel->engine())
        co_return;
    _repairing = true;
    notifyShown();
    emit notice(QStringLiteral("正在修复，请稍候…"), _waitNoticeMs);

    QString answer;
    try {
        answer = co_await tunnel->engine()->repairNetwork();
    } catch (...) {
        answer = userMessage(std::current_exception(), QStringLiteral("修复失败，请重启电脑后重试"));
    }
    if (!self)
        co_return;
    _repairing = false;
    notifyShown();
    emit notice(answer, 0);
}

} // namespace torvel
