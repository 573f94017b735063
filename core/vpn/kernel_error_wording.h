#pragma once

#include <QString>

namespace torvel {

// Maps an engine or core failure text to the sentence the user sees (first matching row wins).
QString friendlyKernelError(const QString &text);

// Flattens white space, drops "#<digits> " frame markers and cuts the text to 70 characters + "…".
QString _compactStack(const QString &text);

} // namespace torvel
