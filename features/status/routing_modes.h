#pragma once

#include <QString>
#include <QVariantList>

namespace torvel {

// The routing modes a user can pick (smart, global, direct), as the pickers and rows word them.

// The title of a mode; an unknown identifier reads as the default, smart routing.
QString routingModeTitle(const QString &mode);

// One row per mode for a picker: id, title, description and whether it is the current mode.
QVariantList routingModeRows(const QString &currentMode);

} // namespace torvel
