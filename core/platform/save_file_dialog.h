#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace torvel {

// Asks the user where to save a file, in the system's own dialog where it has one (Windows),
// starting at `suggestedPath`. Answers the chosen path, or none when the user cancelled or the
// program has no widget application to show a dialog with. Does not block the event loop.
QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedPath, QString filter);

// The same question as a replaceable function (tests answer it themselves).
using SaveFileChooser = std::function<QCoro::Task<std::optional<QString>>(QString title, QString suggestedPath,
                                                                          QString filter)>;

} // namespace torvel
