#pragma once

#include <QString>

namespace torvel {

// The version this program was built as, e.g. "1.0.20261110" (its last part is the release date).
QString programVersion();

// The release date the version carries ("2026-11-10"), or empty when its last part is no date.
QString releaseDate(const QString &version);

} // namespace torvel
