#include "core/platform/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace torvel {

namespace {

// One argument of an Exec line, quoted as desktop entries want it: in double quotes, with ", `, $
// and \ escaped by a backslash and % doubled (a lone % would be a field code).
QString execArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

// A value of the entry as a string of the key file: backslashes and line ends escaped.
QString keyFileString(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\r', QStringLiteral("\\r"));
    value.replace(u'\t', QStringLiteral("\\t"));
    return value;
}

} // namespace

XdgAutostart::XdgAutostart(QString configHome, QString program)
    : _configHome(std::move(configHome)), _program(std::move(program))
{
}

QString XdgAutostart::configHomeFromEnvironment()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

QByteArray XdgAutostart::desktopEntry(const QString &program)
{
    // TryExec: once the program is uninstalled, the session skips the entry it leaves behind.
    const QString exec = execArgument(program) + u' ' + autostartArgument();
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=TorvelVPN\n"
                          "Comment=登录后在托盘中启动 TorvelVPN\n"
                          "Exec=%1\n"
                          "TryExec=%2\n"
                          "Icon=net.torvel.TorvelVPN\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(keyFileString(exec), keyFileString(program))
        .toUtf8();
}

bool XdgAutostart::entryActive(const QByteArray &text)
{
    bool inMainGroup = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

QString XdgAutostart::entryPath() const
{
    return _configHome + QStringLiteral("/autostart/TorvelVPN.desktop");
}

QCoro::Task<bool> XdgAutostart::enabled()
{
    QFile entry(entryPath());
    // An entry too large to be ours is not read whole; what matters sits in its first lines.
    co_return entry.open(QIODevice::ReadOnly) && entryActive(entry.read(64 * 1024));
}

QCoro::Task<bool> XdgAutostart::setEnabled(bool on)
{
    co_return on ? write() : remove();
}

bool XdgAutostart::write() const
{
    if (!QDir().mkpath(_configHome + QStringLiteral("/autostart")))
        return false;
    QSaveFile entry(entryPath());
    const QByteArray text = desktopEntry(_program);
    return entry.open(QIODevice::WriteOnly) && entry.write(text) == text.size() && entry.commit();
}

bool XdgAutostart::remove() const
{
    QFile entry(entryPath());
    return !entry.exists() || entry.remove();
}

} // namespace torvel
