#pragma once

#include "core/config/json_fields.h"

#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// The account overview from GET /v1/me.
struct Profile {
    Q_GADGET
    Q_PROPERTY(QString planName MEMBER planName)
    Q_PROPERTY(QDateTime expiresAt READ expiresAtValue)
    Q_PROPERTY(bool hasExpiry READ hasExpiry)
    Q_PROPERTY(qint64 quotaBytes MEMBER quotaBytes)
    Q_PROPERTY(qint64 usedBytes MEMBER usedBytes)
    Q_PROPERTY(qint64 devicesUsed MEMBER devicesUsed)
    Q_PROPERTY(qint64 deviceLimit MEMBER deviceLimit)
    Q_PROPERTY(qint64 remainingBytes READ remainingBytes)
    QML_VALUE_TYPE(profile)
public:
    QString planName;
    std::optional<QDateTime> expiresAt;  // local time
    qint64 quotaBytes = 0;
    qint64 usedBytes = 0;
    qint64 devicesUsed = 0;
    qint64 deviceLimit = 0;

    // Throws JsonFormatError when `subscription`, `usage` or `devices` is not an object, or a
    // member has the wrong type. Fractions of numbers are cut towards zero.
    static Profile fromJson(const Json &me);

    // 0 without a quota (below 1); otherwise quota minus used, held within 0 and the quota.
    qint64 remainingBytes() const;

    QDateTime expiresAtValue() const { return expiresAt.value_or(QDateTime()); }
    bool hasExpiry() const { return expiresAt.has_value(); }
    bool operator==(const Profile &) const = default;
};

} // namespace torvel
