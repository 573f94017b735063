#pragma once

#include "core/config/json_fields.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Wording of the rows of the account screens: orders, tickets and devices.
namespace torvel::account {

// A small coloured state label.
struct StatusChip {
    Q_GADGET
    QML_VALUE_TYPE(statusChip)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor foreground MEMBER foreground)

public:
    QString text;
    QColor background;
    QColor foreground;

    bool operator==(const StatusChip &) const = default;
};

// The `status` member of an order or ticket: a number (a real cut towards zero); absent, null or
// another type gives 1.
qint64 statusOf(const Json &item);
// Orders: 2 paid, 3 closed, 4 refunded, anything else waiting for payment.
StatusChip orderStatus(qint64 status);
// Tickets: 2 in progress, 3 solved, 4 closed, anything else waiting.
StatusChip ticketStatus(qint64 status);

// Parses an ISO-8601 date-time (with or without fractions and offset); invalid when it is not one.
QDateTime parseIsoDateTime(const QString &text);
// Local year-month-day hour:minute of an ISO-8601 text; "—" when absent; the text unchanged
// when it does not parse.
QString dateTimeText(const std::optional<QString> &text);
// The optional text member `key` (absent, null or another type gives none).
std::optional<QString> optTextOf(const Json &object, const char *key);

// How long ago a device was last seen, from `lastSeen` to `now`: "刚刚在线" under 90 seconds
// (also in the future), then minutes, hours, days; "未知" when absent or not a date-time.
QString relativeText(const std::optional<QString> &lastSeen, const QDateTime &now);

// Icon name and display name of a device platform (compared lower-case).
QString platformIcon(const QString &platform);
QString platformName(const QString &platform);
// The last six characters of ids longer than eight, otherwise the whole id.
QString shortDeviceId(const QString &deviceId);
// The row title: trimmed name, else the platform name of a non-empty platform, else "未命名设备".
QString deviceTitle(const Json &device);

} // namespace torvel::account
