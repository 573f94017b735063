#pragma once

#include "core/config/config_repository.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// One tab of the navigation bar: its page's key, its label and the icon drawn plain and selected.
struct NavTab {
    Q_GADGET
    QML_VALUE_TYPE(navTab)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString selectedIcon MEMBER selectedIcon)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString key;
    QString label;
    QString icon;
    QString selectedIcon;
    bool selected = false;

    bool operator==(const NavTab &) const = default;
};

// The signed-in frame's behaviour: which tabs exist (the welfare tab only when the
// configuration offers promotions), which one is shown, what selecting a tab triggers, and
// keeping the account profile fresh while the shell is shown. `changed` fires only when one of
// its values did change, not on every configuration refresh or repeated tap.
class MainShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY servicesChanged)
    Q_PROPERTY(torvel::TunnelController *tunnel READ tunnel WRITE setTunnel NOTIFY servicesChanged)
    Q_PROPERTY(torvel::ConfigRepository *config READ config WRITE setConfig NOTIFY servicesChanged)
    // True while the shell is on screen; the timer, the lifecycle and tunnel listeners live
    // exactly as long.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(int refreshIntervalMs READ refreshIntervalMs WRITE setRefreshIntervalMs NOTIFY changed)
    // One navTab per tab, in display order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(bool welfareShown READ welfareShown NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    // The selected index held within the tabs that exist now.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString currentKey READ currentKey NOTIFY changed)
    Q_PROPERTY(int accountIndex READ accountIndex NOTIFY changed)
    // The page shown, by its fixed slot: 0 home, 1 nodes, 2 welfare, 3 account.
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)

public:
    explicit MainShellModel(QObject *parent = nullptr);
    ~MainShellModel() override;

    SessionController *session() const { return _session; }
    void setSession(SessionController *session);
    TunnelController *tunnel() const { return _tunnel; }
    void setTunnel(TunnelController *tunnel);
    ConfigRepository *config() const { return _config; }
    void setConfig(ConfigRepository *config);

    bool active() const { return _active; }
    void setActive(bool active);
    int refreshIntervalMs() const { return _refreshIntervalMs; }
    void setRefreshIntervalMs(int ms);

    QVariantList tabs() const;
    QList<NavTab> tabList() const;
    bool welfareShown() const;
    QString welfareTitle() const;
    int selectedIndex() const { return _selectedIndex; }
    int currentIndex() const;
    QString currentKey() const;
    int accountIndex() const { return welfareShown() ? 3 : 2; }
    int currentPage() const;
    bool timerRunning() const { return _timer.isActive(); }

    // A tap on the navigation bar: select, then reload the nodes or fetch the profile.
    Q_INVOKABLE void selectTab(int index);
    // The home screen's account shortcut and the nodes tab's way back.
    Q_INVOKABLE void openAccount() { selectTab(accountIndex()); }
    Q_INVOKABLE void goHome() { selectTab(0); }

    // Welfare tab rule over one configuration; false when the section cannot be read.
    static bool welfareTabFor(const AppConfig &config);

    void _refreshProfile();
    void _onTunnelChanged();
    void _onApplicationStateChanged(Qt::ApplicationState state);

signals:
    void changed();
    void servicesChanged();
    // Selecting "节点" asks the nodes tab to reload its list.
    void reloadNodesRequested();

private:
    void startWatching();
    void stopWatching();
    void _followWindow();
    // Emits `changed` when the tabs or the selection differ from what was last announced.
    void _announceTabs();

    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
    QPointer<ConfigRepository> _config;
    QMetaObject::Connection _configConnection;
    QMetaObject::Connection _tunnelConnection;
    QMetaObject::Connection _lifecycleConnection;
    QTimer _timer;
    bool _active = false;
    int _refreshIntervalMs = 30000;
    int _selectedIndex = 0;
    QList<NavTab> _announcedTabs;
    int _announcedIndex = 0;
    std::optional<TunnelState> _lastTunnelState;
};

} // namespace torvel
