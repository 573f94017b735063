#pragma once

// A generic check of what a window shows: every item with content (text, image, icon, control)
// must lie wholly inside its nearest clipping ancestor and the window, unless that ancestor is a
// scrolling view whose content reaches the item (the user can scroll to it). Text elided by
// design counts with its own box; text running past its box counts with the part it draws.

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace torvel::test {

// One line per offender: its object path, the part it takes and the part it may take.
QStringList layoutOffenders(QQuickWindow *window);

// The item's place in the tree, from the window down: the object names and the QML types on the
// way, ending with the item's own type (and text, for text).
QString objectPath(const QQuickItem *item);

} // namespace torvel::test
