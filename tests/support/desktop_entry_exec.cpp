#include "support/desktop_entry_exec.h"

namespace torvel::test {

namespace {

// A key file's string value with its escapes (\s, \n, \t, \r, \\) undone.
QString unescapeString(const QString &raw)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        value += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r') : next;
    }
    return value;
}

// The Exec value split at blanks outside double quotes; inside quotes a backslash takes the next
// character as it is; %% is %.
QStringList splitExec(const QString &value)
{
    QStringList arguments;
    QString current;
    bool quoted = false, started = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (c == u'%' && i + 1 < value.size() && value[i + 1] == u'%') {
            current += u'%';
            ++i;
        } else if (c == u' ' && !quoted) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    return arguments;
}

} // namespace

QStringList desktopEntryExec(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return splitExec(unescapeString(QString::fromUtf8(line.mid(5))));
    }
    return {};
}

} // namespace torvel::test
