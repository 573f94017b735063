#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace torvel::runner {

// What the tray needs from the system; the real one is QSystemTrayIcon, tests use a recorder.
class TrayBackend {
public:
    virtual ~TrayBackend() = default;
    virtual bool add(const QIcon &icon, const QString &tip) = 0;
    virtual void modify(const QIcon &icon, const QString &tip) = 0;
    virtual void remove() = 0;
    // A system notification from the icon.
    virtual void showMessage(const QString &title, const QString &text) = 0;
};

// The notification-area icon: added once after the first frame, icon by tunnel state and system
// theme, tooltip cut to 127 UTF-16 units, system notifications titled with the program's name,
// one log line per creation in "torvel-tray.log".
class TrayIcon {
public:
    enum IconKind { Program, DarkTheme, LightTheme, Connected };

    TrayIcon(std::unique_ptr<TrayBackend> backend, std::function<bool()> lightTheme,
             QString logPath);
    ~TrayIcon();

    void add();
    bool added() const { return _added; }
    void setConnected(bool connected);
    void setTip(const QString &text);
    // Shows `text` as a system notification (nothing before the icon was added or after it left).
    void notify(const QString &text);
    void remove();

    IconKind iconKind() const { return _kind; }
    QString tip() const { return _tip; }

    static QIcon icon(IconKind kind);
    // The tip as the system keeps it: at most 127 UTF-16 units, never half a surrogate pair.
    static QString cutTip(const QString &text);
    // "<temp folder>/torvel-tray.log".
    static QString defaultLogPath();

private:
    std::unique_ptr<TrayBackend> _backend;
    std::function<bool()> _lightTheme;
    QString _logPath;
    bool _added = false;
    IconKind _kind = DarkTheme;
    QString _tip;
};

// QSystemTrayIcon with the two-item menu; `show` runs on left click, double click and
// "显示主界面", `quit` on "退出Torvel VPN".
class SystemTrayBackend : public QObject, public TrayBackend {
    Q_OBJECT
public:
    SystemTrayBackend(std::function<void()> show, std::function<void()> quit, QObject *parent = nullptr);
    ~SystemTrayBackend() override;

    bool add(const QIcon &icon, const QString &tip) override;
    void modify(const QIcon &icon, const QString &tip) override;
    void remove() override;
    void showMessage(const QString &title, const QString &text) override;

private:
    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon *_tray = nullptr;
};

// "SystemUsesLightTheme" on Windows; elsewhere a light window palette.
bool systemUsesLightTheme();

} // namespace torvel::runner
