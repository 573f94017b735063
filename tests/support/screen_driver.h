#pragma once

// Driving screens from Qt Test: find items by object name, click them like a user, wait for the
// kit's dialog to open and press its buttons.

#include "controls/torvel_dialogs.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace torvel::test {

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// A left click in the middle of `item`; false when there is no item.
inline bool clickItem(QQuickWindow *window, QQuickItem *item)
{
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// The kit dialog that is open now, once its opening transition has ended; nullptr after the
// usual Qt Test wait.
inline QObject *openedDialog(QObject *other = nullptr)
{
    QObject *dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            dialog = TorvelDialogs::instance()->current();
            return dialog && dialog != other && dialog->property("opened").toBool();
        }))
        return nullptr;
    return dialog;
}

// Clicks the dialog's control named `name` ("dialogConfirm", "dialogCancel", ...).
inline bool clickInDialog(QQuickWindow *window, QObject *dialog, const QString &name)
{
    auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
    return clickItem(window, findItem(content, name));
}

} // namespace torvel::test
