#pragma once

#include <QString>

namespace torvel {

// Maps an engine or core failure text to the sentence the user sees (first matching row wins).
QString friendlyKernelError(const QString &text);

// Whether a connect failure is about the account (signed out, token, subscription): trying the
// connect again cannot mend it.
bool isAccountConnectFailure(const QString &message);

// Flattens white space, drops "#<digits> " frame markers and cuts the text to 70 characters + "…".
QString _compactStack(const QString &text);

} // namespace torvel
