#include "core/session/profile.h"

#include <algorithm>

namespace torvel {

namespace {

// An ISO 8601 date-time in local time, or none when it does not parse.
std::optional<QDateTime> parseExpiry(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

} // namespace

Profile Profile::fromJson(const Json &me)
{
    if (!me.is_object())
        throw JsonFormatError(QStringLiteral("profile is not an object"));
    const Json subscription = json::optObject(me, "subscription").value_or(Json::object());
    const Json usage = json::optObject(me, "usage").value_or(Json::object());
    const Json devices = json::optObject(me, "devices").value_or(Json::object());
    Profile profile;
    profile.planName = json::optText(subscription, "plan_name").value_or(QString());
    profile.expiresAt = parseExpiry(json::optText(subscription, "expires_at"));
    profile.quotaBytes = json::optInt(usage, "quota_bytes").value_or(0);
    profile.usedBytes = json::optInt(usage, "used_bytes").value_or(0);
    profile.devicesUsed = json::optInt(devices, "used").value_or(0);
    profile.deviceLimit = json::optInt(devices, "limit").value_or(0);
    return profile;
}

qint64 Profile::remainingBytes() const
{
    if (quotaBytes < 1)
        return 0;
    // Written so that no subtraction can overflow with extreme values.
    if (usedBytes <= 0)
        return quotaBytes;
    return std::clamp<qint64>(quotaBytes - std::min(usedBytes, quotaBytes), 0, quotaBytes);
}

} // namespace torvel
