#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace torvel {

// What a masked credential reads as, in diagnostic tickets, archives and logs.
inline constexpr const char *kCredentialMask = "******";

// Matches a quoted member name out of `keys`, its colon and its value (a string, possibly cut
// off, or any bare value up to the next separator).
QRegularExpression credentialMemberPattern(const QStringList &keys);

// `text` with the value of every member matched by `pattern` replaced by the mask (as a JSON
// string). Works on any text, JSON or not, whole or cut off.
QString maskMembers(QString text, const QRegularExpression &pattern);

// A log message made safe to write: credential members of JSON-like text (core document and
// service tokens), bearer credentials and the controller secret of this run are masked.
QString redactLogText(QString text);

} // namespace torvel
