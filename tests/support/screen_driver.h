#pragma once

// Driving screens from Qt Test: find items by object name, click them like a user, wait for the
// kit's dialog to open and press its buttons.

#include "controls/torvel_dialogs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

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

// An offscreen window with an empty root item that hosts the kit's dialogs.
struct DialogHostWindow {
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem *root = nullptr;

    bool open(QSize size = QSize(400, 780))
    {
        window->resize(size);
        QQmlComponent c(engine.get());
        c.setData("import QtQuick\nItem { anchors.fill: parent }", QUrl());
        root = qobject_cast<QQuickItem *>(c.create());
        if (!root)
            return false;
        root->setParentItem(window->contentItem());
        TorvelDialogs::instance()->setHost(root);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    ~DialogHostWindow()
    {
        if (TorvelDialogs::instance()->host() == root)
            TorvelDialogs::instance()->setHost(nullptr);
        window.reset();
    }
};

} // namespace torvel::test
