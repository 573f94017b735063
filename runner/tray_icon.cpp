/*
 * Keeps one tray icon's state (added or not, picture, tip) apart from the backend that draws it,
 * here Qt's QSystemTrayIcon. Nothing is shown until add() succeeds: earlier changes of picture or
 * tip and earlier messages are dropped, not stored. The backend's modify() takes picture and tip
 * together, so each setter sends the other's last value again.
 */
#include "runner/tray_icon.h"

#include "core/logging/log_categories.h"
#include "core/storage/app_dirs.h"
#include "runner/win/platform_win.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace torvel::runner {

TrayIcon::TrayIcon(std::unique_ptr<TrayBackend> backend, std::function<bool()> lightTheme, QString logPath)
    : _backend(std::move(backend)), _lightTheme(std::move(lightTheme)), _logPath(std::move(logPath))
{
}

// Runs while _backend still exists; without an added icon it does nothing.
TrayIcon::~TrayIcon() { remove(); }

QIcon TrayIcon::icon(IconKind kind)
{
    switch (kind) {
    case Connected:
        return QIcon(QStringLiteral(":/assets/tray/tray_connected.png"));
    case LightTheme:
        return QIcon(QStringLiteral(":/assets/tray/tray_light.png"));
    case DarkTheme:
        return QIcon(QStringLiteral(":/assets/tray/tray_dark.png"));
    case Program:
        break;
    }
    return QIcon(QStringLiteral(":/assets/applogo.png"));
}

QString TrayIcon::cutTip(const QString &text)
{
    if (text.size() <= 127)
        return text;
    // The limit counts UTF-16 units. If units 127 and 128 form one surrogate pair, the cut leaves
    // its first half at the end; dropping that gives 126 units and valid text.
    QString cut = text.left(127);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString TrayIcon::defaultLogPath() { return trayLogPath(); }

void TrayIcon::add()
{
    // A repeated call must not put the theme picture and the default tip back over the current
    // ones.
    if (_added)
        return;
    const bool light = _lightTheme && _lightTheme();
    _kind = light ? LightTheme : DarkTheme;
    _tip = QStringLiteral("Torvel VPN");
    QIcon chosen = icon(_kind);
    if (chosen.isNull()) {
        _kind = Program;
        chosen = icon(Program);
    }
    // _added becomes true only with a backend present, so the methods that check it use _backend
    // without a null test. After a failed attempt, add() may be called again.
    _added = _backend && _backend->add(chosen, _tip);
    qCInfo(lcTray) << (_added ? "icon added" : "no notification area: icon not added");
    QFile log(_logPath);
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        const QString line = QString::asprintf("tray add=%d lightTheme=%d hIcon=%p tip=", _added ? 1 : 0,
                                               light ? 1 : 0, reinterpret_cast<void *>(chosen.cacheKey()))
                             + _tip + QLatin1Char('\n');
        log.write(line.toUtf8());
    }
}

void TrayIcon::setConnected(bool connected)
{
    if (!_added)
        return;
    // Leaving the connected state asks for the theme again, so a change since add() is picked up
    // here. Without a theme function the dark variant is used.
    _kind = connected ? Connected : (_lightTheme && _lightTheme() ? LightTheme : DarkTheme);
    _backend->modify(icon(_kind), _tip);
}

void TrayIcon::setTip(const QString &text)
{
    if (!_added)
        return;
    _tip = cutTip(text);
    _backend->modify(icon(_kind), _tip);
}

void TrayIcon::notify(const QString &text)
{
    if (!_added)
        return;
    _backend->showMessage(QStringLiteral("TorvelVPN"), text);
}

void TrayIcon::remove()
{
    if (!_added)
        return;
    _added = false;
    _backend->remove();
    qCInfo(lcTray) << "icon removed";
}

SystemTrayBackend::SystemTrayBackend(std::function<void()> show, std::function<void()> quit, QObject *parent)
    : QObject(parent), _menu(std::make_unique<QMenu>())
{
    _menu->addAction(QStringLiteral("显示主界面"), this, [show] { show(); });
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("退出Torvel VPN"), this, [quit] { quit(); });
    _tray = new QSystemTrayIcon(this);
    // QSystemTrayIcon does not take ownership of its menu; _menu keeps it alive.
    _tray->setContextMenu(_menu.get());
    connect(_tray, &QSystemTrayIcon::activated, this, [show](QSystemTrayIcon::ActivationReason reason) {
        // Other activations, such as the context click that opens the menu, do not bring up the
        // window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            show();
    });
}

SystemTrayBackend::~SystemTrayBackend() = default;

bool SystemTrayBackend::add(const QIcon &icon, const QString &tip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    _tray->setIcon(icon);
    _tray->setToolTip(tip);
    _tray->show();
    return _tray->isVisible();
}

void SystemTrayBackend::modify(const QIcon &icon, const QString &tip)
{
    _tray->setIcon(icon);
    _tray->setToolTip(tip);
}

void SystemTrayBackend::remove() { _tray->hide(); }

void SystemTrayBackend::showMessage(const QString &title, const QString &text)
{
    _tray->showMessage(title, text, QSystemTrayIcon::Information, 8000);
}

bool systemUsesLightTheme()
{
#ifdef Q_OS_WIN
    return win::systemUsesLightTheme();
#else
    // Lightness runs from 0 to 255, so 128 splits it in half: a white window background (255)
    // counts as light, a dark grey of 32 as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() >= 128;
#endif
}

} // namespace torvel::runner
