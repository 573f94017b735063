#include "features/account/account_rows.h"

#include "features/plans/commerce_format.h"

#include <QTimeZone>

namespace torvel::account {

namespace {

// Fixed state colours shared by the order and ticket chips.
const QColor kSuccessTint(0xE7, 0xF8, 0xF1);
const QColor kSuccessText(0x0B, 0x7A, 0x55);
const QColor kSurfaceTint(0xF6, 0xF3, 0xFF);
const QColor kMutedText(0x6A, 0x64, 0x86);
const QColor kAccentText(0x6D, 0x28, 0xD9);
const QColor kDangerTint(0xFD, 0xEC, 0xEC);
const QColor kDangerText(0xB9, 0x1C, 0x1C);
const QColor kWarningTint(0xFE, 0xF4, 0xE4);
const QColor kWarningText(0x8A, 0x52, 0x00);

} // namespace

qint64 statusOf(const Json &item)
{
    return commerce::intOf(item, "status", 1);
}

StatusChip orderStatus(qint64 status)
{
    switch (status) {
    case 2: return {QStringLiteral("已支付"), kSuccessTint, kSuccessText};
    case 3: return {QStringLiteral("已关闭"), kSurfaceTint, kMutedText};
    case 4: return {QStringLiteral("已退款"), kDangerTint, kDangerText};
    default: return {QStringLiteral("待支付"), kWarningTint, kWarningText};
    }
}

StatusChip ticketStatus(qint64 status)
{
    switch (status) {
    case 2: return {QStringLiteral("处理中"), kSurfaceTint, kAccentText};
    case 3: return {QStringLiteral("已解决"), kSuccessTint, kSuccessText};
    case 4: return {QStringLiteral("已关闭"), kSurfaceTint, kMutedText};
    default: return {QStringLiteral("待处理"), kWarningTint, kWarningText};
    }
}

QDateTime parseIsoDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    return parsed;
}

QString dateTimeText(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("—");
    const QDateTime parsed = parseIsoDateTime(*text);
    if (!parsed.isValid())
        return *text;
    return parsed.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::optional<QString> optTextOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return json::toQString(*it);
}

QString relativeText(const std::optional<QString> &lastSeen, const QDateTime &now)
{
    if (!lastSeen || lastSeen->isEmpty())
        return QStringLiteral("未知");
    const QDateTime seen = parseIsoDateTime(*lastSeen);
    if (!seen.isValid())
        return QStringLiteral("未知");
    const qint64 seconds = seen.toLocalTime().secsTo(now.toLocalTime());
    if (seconds < 90)
        return QStringLiteral("刚刚在线");
    if (seconds < 3600)
        return QStringLiteral("%1 分钟前").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 小时前").arg(seconds / 3600);
    return QStringLiteral("%1 天前").arg(seconds / 86400);
}

QString platformIcon(const QString &platform)
{
    const QString key = platform.toLower();
    if (key == QLatin1String("android"))
        return QStringLiteral("phone_android");
    if (key == QLatin1String("ios"))
        return QStringLiteral("phone_iphone");
    if (key == QLatin1String("windows"))
        return QStringLiteral("desktop_windows");
    if (key == QLatin1String("macos"))
        return QStringLiteral("laptop_mac");
    return QStringLiteral("devices");
}

QString platformName(const QString &platform)
{
    const QString key = platform.toLower();
    if (key == QLatin1String("android"))
        return QStringLiteral("Android");
    if (key == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (key == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (key == QLatin1String("macos"))
        return QStringLiteral("macOS");
    if (platform.isEmpty())
        return QStringLiteral("未知平台");
    return platform;
}

QString shortDeviceId(const QString &deviceId)
{
    return deviceId.size() > 8 ? deviceId.right(6) : deviceId;
}

QString deviceTitle(const Json &device)
{
    const QString name = commerce::textOf(device, "name").trimmed();
    if (!name.isEmpty())
        return name;
    const QString platform = commerce::textOf(device, "platform");
    if (!platform.isEmpty())
        return platformName(platform);
    return QStringLiteral("未命名设备");
}

} // namespace torvel::account
