#pragma once

#include <QDateTime>
#include <QString>

namespace torvel::account {

// A byte count in the largest unit that keeps the number at or above 1: B, KB and MB without
// decimals, GB and TB with two ("2 KB", "700 MB", "5.00 GB"); below 1 byte "0 B".
QString bytesText(qint64 bytes);

// Year-month-day with month and day as two digits and the year unpadded ("2026-11-10").
QString dateText(const QDateTime &when);

} // namespace torvel::account
