#pragma once

#include <QString>

#include <cstdint>

namespace torvel {

// The word the service is told for this operating system at sign-in and device sync
// ("windows" on Windows, "linux" on Linux).
QString platformWord();

// 32-bit FNV-1a over the bytes.
std::uint32_t fnv1a32(const QByteArray &bytes);

// "dev-" + the lowercase hexadecimal FNV-1a hash (no leading zeros) of the UTF-8 source text.
QString deviceIdFor(const QString &sourceText);

// The source text used when the host does not supply a device identifier:
// the computer's host name, "|" and the platform word.
QString hostDeviceSource(const QString &hostName);

} // namespace torvel
