#include "features/plans/commerce_format.h"

#include <QJsonDocument>

#include <cmath>

namespace torvel::commerce {

QString money(qint64 cents)
{
    // Fen are always shown as 0 to 99, also for a negative amount.
    const qint64 yuan = cents / 100;
    qint64 fen = cents % 100;
    if (fen < 0)
        fen = -fen;
    return QStringLiteral("¥%1.%2").arg(yuan).arg(fen, 2, 10, QLatin1Char('0'));
}

QString moneyCompact(qint64 cents)
{
    QString text = money(cents);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    return text;
}

qint64 intOf(const Json &object, const char *key, qint64 fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    return json::toInt(*it);
}

QString textOf(const Json &object, const char *key, const QString &fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return json::toQString(*it);
}

QString textForm(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return json::toQString(value);
    if (value.is_number_float())
        return QString::number(value.get<double>());
    return QString::fromStdString(value.dump());
}

Json jsonFromVariant(const QVariant &value)
{
    const QByteArray text = QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
    const Json wrapped = Json::parse(text.toStdString(), nullptr, false);
    return wrapped.is_array() && !wrapped.empty() ? wrapped[0] : Json();
}

QString unitWord(qint64 durationDays)
{
    if (durationDays >= 360)
        return QStringLiteral("年");
    if (durationDays >= 90)
        return QStringLiteral("季");
    return QStringLiteral("月");
}

std::optional<QString> badgeOf(int index, const std::vector<Json> &plans)
{
    if (index < 0 || index >= int(plans.size()))
        return std::nullopt;
    const qint64 days = intOf(plans[index], "duration_days", 0);
    if (days >= 360) {
        // Reference: the shortest plan, found left to right; on equal durations the later wins.
        std::size_t ref = 0;
        for (std::size_t i = 1; i < plans.size(); ++i) {
            const qint64 refDays = intOf(plans[ref], "duration_days", 0);
            if (!(refDays > 0 && refDays < intOf(plans[i], "duration_days", 0)))
                ref = i;
        }
        const qint64 refPrice = intOf(plans[ref], "price_cents", 0);
        const qint64 refDays = intOf(plans[ref], "duration_days", 0);
        const qint64 price = intOf(plans[index], "price_cents", 0);
        if (refPrice > 0 && refDays > 0 && price > 0) {
            const double prorated = double(days) * double(refPrice) / double(refDays);
            const double saving = (1.0 - double(price) / prorated) * 100.0;
            const qint64 rounded = qint64(std::round(saving));  // half away from zero
            if (rounded > 0)
                return QStringLiteral("省 %1%").arg(rounded);
        }
        return std::nullopt;
    }
    if (days >= 90)
        return QStringLiteral("最受欢迎");
    return std::nullopt;
}

std::optional<QString> desktopBadge(qint64 durationDays, bool selected)
{
    if (durationDays >= 360)
        return QStringLiteral("省 28%");
    if (durationDays >= 90)
        return QStringLiteral("最受欢迎");
    if (selected)
        return QStringLiteral("当前推荐");
    return std::nullopt;
}

QStringList defaultPerks()
{
    return {QStringLiteral("不限速不限量"), QStringLiteral("5 台设备同时在线"), QStringLiteral("全球 30+ 节点"),
            QStringLiteral("流媒体全解锁")};
}

QStringList compactPerks(const Json &plan)
{
    QStringList perks;
    const Json *own = nullptr;
    if (plan.is_object()) {
        const auto it = plan.find("perks");
        if (it != plan.end() && it->is_array() && !it->empty())
            own = &*it;
    }
    if (own) {
        for (const Json &perk : *own)
            perks << textForm(perk);
    } else {
        const QString limit = QString::number(intOf(plan, "device_limit", 5)) + QStringLiteral(" 台");
        for (QString perk : defaultPerks())
            perks << perk.replace(QStringLiteral("5 台"), limit);
    }
    return perks.mid(0, 4);
}

QString planSubtitle(const Json &plan)
{
    const QString note = textOf(plan, "note");
    if (!note.isEmpty())
        return note;
    return QStringLiteral("%1 天 · 最多 %2 台设备").arg(intOf(plan, "duration_days", 0)).arg(intOf(plan, "device_limit", 5));
}

} // namespace torvel::commerce
