#pragma once

#include "support/fake_connection_services.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace torvel::test {

// Builds one of the connection screens in a window of a given size against scripted services,
// finds its parts by object name and grabs it as an image.
class ScreenHarness {
public:
    explicit ScreenHarness(FakeConnectionServices *services);
    ~ScreenHarness();

    // `body` is the QML placed inside the window, e.g. "HomePage { anchors.fill: parent }".
    bool show(int width, int height, const QString &body);
    QQuickWindow *window() const { return _window.get(); }
    QQuickItem *root() const;
    QObject *find(const QString &objectName) const;
    QString text(const QString &objectName) const;
    bool visible(const QString &objectName) const;
    // Settles bindings and animations, then grabs the window.
    QImage grab(int settleMs = 350);
    // Writes the window to $TORVEL_SCREENSHOT_DIR/<name>.png when that variable is set.
    void screenshot(const QString &name);

private:
    QQmlEngine _engine;
    std::unique_ptr<QQuickWindow> _window;
};

} // namespace torvel::test
