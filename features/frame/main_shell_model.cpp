#include "features/frame/main_shell_model.h"

#include "core/ui/follow.h"
#include "services/screen_services.h"

#include <QGuiApplication>

#include <algorithm>

namespace torvel {

namespace {

NavTab tab(const QString &key, const QString &label, const QString &icon, const QString &selectedIcon)
{
    return {.key = key, .label = label, .icon = icon, .selectedIcon = selectedIcon};
}

} // namespace

MainShellModel::MainShellModel(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(false);
    connect(&_timer, &QTimer::timeout, this, &MainShellModel::_refreshProfile);
    // The profile only feeds the screen: no refresh while the window is off screen. Showing it
    // again brings the application to the foreground, which refreshes at once.
    connect(ScreenServices::instance(), &ScreenServices::windowShownChanged, this, &MainShellModel::_followWindow);
    // The services the composition root installed before any screen is built.
    _session = ScreenServices::instance()->session();
    _tunnel = ScreenServices::instance()->tunnel();
    setConfig(ScreenServices::instance()->config());
    _announcedTabs = tabList();
}

MainShellModel::~MainShellModel()
{
    stopWatching();
}

void MainShellModel::setSession(SessionController *session)
{
    if (session == _session)
        return;
    _session = session;
    emit servicesChanged();
}

void MainShellModel::setTunnel(TunnelController *tunnel)
{
    if (tunnel == _tunnel)
        return;
    const bool watching = _active;
    stopWatching();
    _tunnel = tunnel;
    if (watching)
        startWatching();
    emit servicesChanged();
}

void MainShellModel::setConfig(ConfigRepository *config)
{
    if (!follow(_config, config, _configConnection, this, &MainShellModel::_announceTabs))
        return;
    emit servicesChanged();
    _announceTabs();
}

void MainShellModel::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (_active)
        startWatching();
    else
        stopWatching();
    emit changed();
}

void MainShellModel::setRefreshIntervalMs(int ms)
{
    if (ms == _refreshIntervalMs)
        return;
    _refreshIntervalMs = ms;
    if (_timer.isActive())
        _timer.start(_refreshIntervalMs);
    emit changed();
}

void MainShellModel::startWatching()
{
    _followWindow();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        _lifecycleConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                       &MainShellModel::_onApplicationStateChanged);
    if (_tunnel) {
        _lastTunnelState = _tunnel->state();
        _tunnelConnection = connect(_tunnel, &TunnelController::changed, this, &MainShellModel::_onTunnelChanged);
    }
}

void MainShellModel::_followWindow()
{
    if (!_active || !ScreenServices::instance()->windowShown())
        _timer.stop();
    else if (!_timer.isActive())
        _timer.start(_refreshIntervalMs);
}

void MainShellModel::stopWatching()
{
    _timer.stop();
    QObject::disconnect(_lifecycleConnection);
    QObject::disconnect(_tunnelConnection);
    _lastTunnelState.reset();
}

bool MainShellModel::welfareTabFor(const AppConfig &config)
{
    try {
        const WelfareConfig welfare = config.welfare();
        return welfare.enabled && (!welfare.banners.isEmpty() || !welfare.icons.isEmpty() || !welfare.links.isEmpty());
    } catch (...) {
        // A malformed welfare section hides the tab instead of breaking the whole frame.
        return false;
    }
}

bool MainShellModel::welfareShown() const
{
    return _config && welfareTabFor(_config->config());
}

QString MainShellModel::welfareTitle() const
{
    try {
        return _config ? _config->config().welfare().title : QStringLiteral("福利");
    } catch (...) {
        return QStringLiteral("福利");
    }
}

QVariantList MainShellModel::tabs() const
{
    QVariantList list;
    for (const NavTab &entry : tabList())
        list.append(QVariant::fromValue(entry));
    return list;
}

QList<NavTab> MainShellModel::tabList() const
{
    QList<NavTab> list{
        tab(QStringLiteral("home"), QStringLiteral("首页"), QStringLiteral("homeOutlined"), QStringLiteral("home")),
        tab(QStringLiteral("nodes"), QStringLiteral("节点"), QStringLiteral("globeOutlined"), QStringLiteral("globe")),
    };
    if (welfareShown())
        list.append(tab(QStringLiteral("welfare"), welfareTitle(), QStringLiteral("giftOutlined"), QStringLiteral("gift")));
    list.append(tab(QStringLiteral("account"), QStringLiteral("我的"), QStringLiteral("personOutlined"), QStringLiteral("person")));
    list[std::clamp(_selectedIndex, 0, int(list.size()) - 1)].selected = true;
    return list;
}

int MainShellModel::currentIndex() const
{
    return std::clamp(_selectedIndex, 0, accountIndex());
}

QString MainShellModel::currentKey() const
{
    return tabList().at(currentIndex()).key;
}

int MainShellModel::currentPage() const
{
    static const QStringList pages{QStringLiteral("home"), QStringLiteral("nodes"), QStringLiteral("welfare"),
                                   QStringLiteral("account")};
    return int(pages.indexOf(currentKey()));
}

void MainShellModel::selectTab(int index)
{
    _selectedIndex = std::clamp(index, 0, accountIndex());
    _announceTabs();
    if (_selectedIndex == 1)
        emit reloadNodesRequested();
    if (_selectedIndex == accountIndex() && _session)
        _session->requestProfile();
}

void MainShellModel::_announceTabs()
{
    QList<NavTab> tabs = tabList();
    if (tabs == _announcedTabs && _selectedIndex == _announcedIndex)
        return;
    _announcedTabs = std::move(tabs);
    _announcedIndex = _selectedIndex;
    emit changed();
}

void MainShellModel::_refreshProfile()
{
    if (_active && _session && _session->status() == SessionStatus::loggedIn)
        _session->requestProfile();
}

void MainShellModel::_onTunnelChanged()
{
    if (!_tunnel)
        return;
    const TunnelState state = _tunnel->state();
    const std::optional<TunnelState> before = _lastTunnelState;
    _lastTunnelState = state;
    // A connection has just been taken down: the service has settled the used traffic.
    if (state == TunnelState::idle && before
        && (*before == TunnelState::connected || *before == TunnelState::disconnecting))
        _refreshProfile();
}

void MainShellModel::_onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        _refreshProfile();
}

} // namespace torvel
