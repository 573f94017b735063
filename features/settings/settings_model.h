#pragma once

#include "controls/shown_values.h"
#include "core/platform/autostart.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_controller.h"
#include "features/status/routing_modes.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace torvel {

// The settings screen: routing mode, "开机自动启动" (the system's own record), the stored
// "自动重连", "启动后自动连接" and "匿名诊断上报" switches (the last decides whether a core failure
// is reported to the service), the version and the manual repair of the virtual adapter. A new
// model is made each time the screen opens.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::TunnelController *tunnel READ tunnel WRITE setTunnel NOTIFY changed)
    Q_PROPERTY(torvel::AutoReconnect *autoReconnectSwitch READ autoReconnectSwitch WRITE setAutoReconnectSwitch NOTIFY changed)
    Q_PROPERTY(QString routingMode READ routingMode NOTIFY changed)
    Q_PROPERTY(QString routingLabel READ routingLabel NOTIFY changed)
    Q_PROPERTY(bool autoReconnect READ autoReconnect NOTIFY changed)
    Q_PROPERTY(bool diagnostics READ diagnostics NOTIFY changed)
    Q_PROPERTY(QString autoReconnectText READ autoReconnectText NOTIFY changed)
    Q_PROPERTY(QString diagnosticsText READ diagnosticsText NOTIFY changed)
    Q_PROPERTY(QString connectOnStartText READ connectOnStartText NOTIFY changed)
    Q_PROPERTY(QString autostartText READ autostartText NOTIFY changed)
    // One routingOption per mode, in display order.
    Q_PROPERTY(QVariantList routingOptions READ routingOptions NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)
    Q_PROPERTY(bool repairing READ repairing NOTIFY changed)
    // How long the "please wait" notice stays (4 s; shorter in tests).
    Q_PROPERTY(int waitNoticeMs READ waitNoticeMs WRITE setWaitNoticeMs NOTIFY changed)

public:
    explicit SettingsModel(QObject *parent = nullptr);

    TunnelController *tunnel() const { return _tunnel; }
    void setTunnel(TunnelController *tunnel);
    AutoReconnect *autoReconnectSwitch() const { return _autoReconnect; }
    void setAutoReconnectSwitch(AutoReconnect *autoReconnect);

    QString routingMode() const;
    QString routingLabel() const { return routingModeTitle(routingMode()); }
    bool autoReconnect() const { return !_autoReconnect || _autoReconnect->enabled(); }
    bool diagnostics() const { return _diagnostics; }
    QString autoReconnectText() const { return onOffText(autoReconnect()); }
    QString diagnosticsText() const { return onOffText(_diagnostics); }
    bool connectOnStart() const { return _connectOnStart; }
    QString connectOnStartText() const { return onOffText(_connectOnStart); }
    // "开机自动启动" as the system has it; none until it has been read.
    std::optional<bool> autostart() const { return _autostartOn; }
    QString autostartText() const;
    QVariantList routingOptions() const;
    QString versionText() const;
    QString footerText() const;
    bool repairing() const { return _repairing; }
    int waitNoticeMs() const { return _waitNoticeMs; }
    void setWaitNoticeMs(int ms);

    static QString onOffText(bool on);

    Q_INVOKABLE void toggleAutoReconnect();
    Q_INVOKABLE void toggleDiagnostics();
    // "启动后自动连接", kept for the next start.
    Q_INVOKABLE void toggleConnectOnStart();
    // "开机自动启动": writes or removes the system's record, then shows what the system has.
    Q_INVOKABLE void toggleAutostart();
    // Reads the system's record again (when the screen opens, and after every change).
    QCoro::Task<void> readAutostart();
    // The picker's answer: an identifier, or nothing when the sheet was closed without a choice.
    Q_INVOKABLE void chooseRouting(const QVariant &identifier);
    // Runs the repair after the user confirmed it in the dialog.
    Q_INVOKABLE void repair();
    // The whole flow, confirmation dialog included (the dialog is opened over `context`).
    Q_INVOKABLE void startRepair(QObject *context);

    QCoro::Task<void> _repair();
    QCoro::Task<void> _repairFlow(QPointer<QObject> context);

signals:
    // Only when something the screen shows changed.
    void changed();
    // A snack-bar message; `durationMs` 0 means the usual duration.
    void notice(const QString &text, int durationMs);

private:
    void notifyShown();
    // Writes the record, then shows what the system really has. Static, with the record and the
    // screen held by value: the screen may close while schtasks runs.
    static QCoro::Task<void> _changeAutostart(QPointer<SettingsModel> model, std::shared_ptr<Autostart> autostart,
                                              bool on);

    QPointer<TunnelController> _tunnel;
    QMetaObject::Connection _tunnelConnection;
    QPointer<AutoReconnect> _autoReconnect;
    QMetaObject::Connection _autoReconnectConnection;
    bool _diagnostics;
    bool _connectOnStart = false;
    // Shared with the running reads and writes, which may outlive the screen.
    std::shared_ptr<Autostart> _autostart;
    std::optional<bool> _autostartOn;
    bool _autostartBusy = false;
    bool _repairing = false;
    int _waitNoticeMs = 4000;
    ShownValues _shown;
};

} // namespace torvel
