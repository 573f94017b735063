#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace torvel {

// Small-file helpers for the state files in the data folder. Writers replace the file through a
// temporary file and a rename (QSaveFile), so a crash leaves either the old or the new content,
// never a half-written file. Neither helper throws.

enum class FileAccess { Default, OwnerOnly };

// Writes `bytes` to `path` atomically, creating the parent folder; false on any failure (the old
// file, if any, is left untouched). OwnerOnly restricts the file to its owner where the OS can.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::Default);

// The file's content parsed as JSON (UTF-8); none when it is missing, unreadable or malformed.
std::optional<nlohmann::ordered_json> readJsonFile(const QString &path);

// JSON text of `value` written atomically (UTF-8, two-space indentation).
bool writeJsonFile(const QString &path, const nlohmann::ordered_json &value, FileAccess access = FileAccess::Default);

} // namespace torvel
