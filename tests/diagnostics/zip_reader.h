#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace torvel::test {

// Reads a zip archive the way an unzip program would: through the central directory, each member
// from its local header, inflated with zlib and its CRC-32 checked. Answers the members by name,
// or nothing (and `error` says why) when anything does not add up.
QMap<QString, QByteArray> readZip(const QByteArray &archive, QString *error = nullptr);

} // namespace torvel::test
