#pragma once

#include "controls/routing_option.h"

#include <QString>
#include <QVariantList>

namespace torvel {

// The routing modes a user can pick (smart, global, direct), as the pickers and rows word them.

// The title of a mode; an unknown identifier reads as the default, smart routing.
QString routingModeTitle(const QString &mode);

// One routingOption per mode for the picker, the current mode selected.
QVariantList routingModeRows(const QString &currentMode);

} // namespace torvel
