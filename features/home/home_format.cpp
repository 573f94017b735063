#include "features/home/home_format.h"

#include "core/ui/flags.h"

#include <QTextBoundaryFinder>

namespace torvel::home {

QString _fmtSpeed(std::int64_t v)
{
    if (v < 1)
        return QStringLiteral("0 B/s");
    if (v < 1024)
        return QString::number(v) + QStringLiteral(" B/s");
    if (v < 1048576)
        return QString::number(double(v) / 1024.0, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(double(v) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB/s");
}

static QString pad2(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

QString _durationText(const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (!since || !since->isValid())
        return {};
    const qint64 secs = since->secsTo(now);
    return pad2(secs / 3600) + QLatin1Char(':') + pad2((secs % 3600) / 60) + QLatin1Char(':') + pad2(secs % 60);
}

QString _dur(const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (!since || !since->isValid())
        return QStringLiteral("00:00:00");
    return _durationText(since, now);
}

QString _protoLabel(const QString &protocol)
{
    if (protocol == QLatin1String("vless-reality"))
        return QStringLiteral("Reality");
    if (protocol == QLatin1String("hysteria2"))
        return QStringLiteral("Hysteria2");
    return QStringLiteral("WireGuard");
}

bool _needsSubscription(const std::optional<QString> &error)
{
    const QString t = error.value_or(QString()).toLower();
    return t.contains(QStringLiteral("订阅")) || t.contains(QStringLiteral("套餐"));
}

std::optional<QString> _proxyHost(const TunnelFacts &t)
{
    const QString code = t.nodeCode ? *t.nodeCode : t.selectedCode.value_or(QString());
    if (const Json *n = findNode(t.nodes, code)) {
        const QString host = jsonText(*n, "host");
        if (!host.isEmpty())
            return host;
    }
    return t.exitIp;
}

QString _maskIp(const std::optional<QString> &text)
{
    const QString dash = QStringLiteral("—");
    if (!text || text->isEmpty())
        return dash;
    const QStringList parts = text->split(QLatin1Char('.'));
    if (parts.size() != 4)
        return dash;
    return parts[0] + QLatin1Char('.') + parts[1].left(1) + QStringLiteral(".*.*");
}

QString _proxyIp(const TunnelFacts &t)
{
    return _maskIp(_proxyHost(t));
}

QString proxyNameOf(const TunnelFacts &t)
{
    const QString code = t.nodeCode ? *t.nodeCode : t.selectedCode.value_or(QString());
    QString name = t.nodeName ? *t.nodeName : t.selectedName.value_or(QString());
    QString region = t.nodeRegion.value_or(QString());
    if (name.isEmpty() || region.isEmpty()) {
        if (const Json *n = findNode(t.nodes, code)) {
            if (name.isEmpty())
                name = jsonText(*n, "name");
            if (region.isEmpty())
                region = jsonText(*n, "region");
        }
    }
    if (name.isEmpty())
        return {};
    if (!region.isEmpty())
        return flagOf(region) + QLatin1Char(' ') + name;
    return name;
}

QString _regionOf(const QString &name)
{
    struct Rule {
        const char *word;  // contained as is
        const char *badge; // also looked for in the upper-cased name
    };
    static const Rule rules[] = {
        {"香港", "HK"}, {"亚太", "AP"}, {"日本", "JP"}, {"新加坡", "SG"}, {"美国", "US"},
    };
    const QString upper = name.toUpper();
    for (const Rule &r : rules) {
        const QString badge = QString::fromLatin1(r.badge);
        if (name.contains(QString::fromUtf8(r.word)) || upper.contains(badge))
            return badge;
    }
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

QString _bytes(std::int64_t amount)
{
    if (amount < 1)
        return QStringLiteral("0 B");
    static const char *units[] = {"B", "KB", "MB", "GB", "TB"};
    double v = double(amount);
    int unit = 0;
    while (v >= 1024 && unit < 4) {
        v /= 1024;
        ++unit;
    }
    return QString::number(v, 'f', unit >= 3 ? 2 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString dialRestLine(const TunnelFacts &t, bool compact)
{
    if (!compact && !t.lastNodeName && !t.nodeCode)
        return QStringLiteral("尚未使用过节点");
    QString name;
    if (t.lastNodeName)
        name = *t.lastNodeName;
    else if (t.nodeName)
        name = *t.nodeName;
    else if (t.nodeCode)
        name = *t.nodeCode;
    else if (compact)
        name = QStringLiteral("香港 01");
    return QStringLiteral("上次使用：") + name;
}

} // namespace torvel::home
