#pragma once

#include <QString>

namespace torvel::connect {

// The connect sheet's own wording of a tunnel or sign-in failure; it differs from the home
// screen's (API errors keep the server's message, unknown texts are shown as they are).
QString _friendly(const QString &text);

} // namespace torvel::connect
