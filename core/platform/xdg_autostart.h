#pragma once

#include "core/platform/autostart.h"

namespace torvel {

// The XDG autostart entry <config home>/autostart/TorvelVPN.desktop, which desktop sessions start
// at log-in. The entry counts as on while it exists and the desktop has not switched it off
// (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's startup settings write it).
class XdgAutostart final : public Autostart {
public:
    // `configHome`: the XDG configuration folder; `program`: the executable the entry starts.
    XdgAutostart(QString configHome, QString program);

    // $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not an absolute path.
    static QString configHomeFromEnvironment();
    // The entry's text for `program`.
    static QByteArray desktopEntry(const QString &program);
    // An entry's text as the desktop reads it: whether it starts anything.
    static bool entryActive(const QByteArray &text);

    QString entryPath() const;

    QCoro::Task<bool> enabled() override;
    QCoro::Task<bool> setEnabled(bool on) override;

private:
    bool write() const;
    bool remove() const;

    QString _configHome;
    QString _program;
};

} // namespace torvel
