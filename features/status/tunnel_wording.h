#pragma once

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>
#include <span>

namespace torvel {

// The tunnel's failure text in the user's words (state pill, failure card, narrow home).
QString friendlyTunnelError(const QString &text);

// Whole days left until `expiry`, cut toward zero; none without an expiry time.
// Negative once the expiry lies more than a whole day in the past.
std::optional<qint64> subscriptionDaysLeft(const std::optional<QDateTime> &expiry,
                                           const QDateTime &now = QDateTime::currentDateTime());

// True when the days left are known and below zero: a subscription that ran out less than a
// whole day ago still counts as running.
bool subscriptionExpired(const std::optional<QDateTime> &expiry,
                         const QDateTime &now = QDateTime::currentDateTime());

namespace wording {

// One row of a substring wording table: the first row whose needle occurs decides.
struct Row {
    const char *needle;   // UTF-8, matched against the lower-cased text
    const char *result;   // UTF-8
};

// A table made of groups of rows, tried in order.
using Rows = std::span<const Row>;

// The result of the first matching row of the first group that has one, or none.
std::optional<QString> firstMatch(const QString &lowered, std::initializer_list<Rows> groups);

// Groups of rows that the tunnel's wording and the connect sheet's share.
extern const Rows kUnreachable;       // no name, no route, refused
extern const Rows kInterrupted;       // the connection broke while in use
extern const Rows kServiceFailed;     // the service could not be reached at all
extern const Rows kSubscription;      // what the service says about the plan and devices
extern const Rows kLoginExpired;      // the session's tokens

} // namespace wording
} // namespace torvel
