#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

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

// The result of the first matching row, or none.
template <std::size_t N>
std::optional<QString> firstMatch(const QString &lowered, const Row (&rows)[N])
{
    for (const Row &row : rows) {
        if (lowered.contains(QString::fromUtf8(row.needle)))
            return QString::fromUtf8(row.result);
    }
    return std::nullopt;
}

} // namespace wording
} // namespace torvel
