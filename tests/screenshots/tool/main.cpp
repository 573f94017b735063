// Renders screen states to PNG files offscreen, one file per scene and window size.
//
//   torvel_screenshots <scenes folder> <output folder> [name filter]
//
// A scene is a QML file (`import Torvel`) whose root item builds one screen state with demo data.
// Optional root properties: `sizes` (list of "WxH" texts; default 400x780 and 1200x800) and
// `ready` (bool; the shot waits until it is true, e.g. until a dialog has opened), and a function
// `show()` called once the scene is in its window (open dialogs there, not in onCompleted).
#include "app/app_main.h"
#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "scene_connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

namespace {

void waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (qEnvironmentVariableIsSet("SHOTS_DEBUG"))
        std::fprintf(stderr, "waited %lld ms\n", timer.elapsed());
}

void pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QList<QSize> sizesOf(QObject *scene)
{
    QList<QSize> sizes;
    for (const QVariant &v : scene->property("sizes").toList()) {
        const QStringList wh = v.toString().split(QLatin1Char('x'));
        if (wh.size() == 2)
            sizes << QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (sizes.isEmpty())
        sizes = {QSize(400, 780), QSize(1200, 800)};
    return sizes;
}

bool shoot(const QFileInfo &file, const QDir &out)
{
    const QString base = file.completeBaseName();
    QList<QSize> sizes;
    {
        // Read the scene's sizes from a first instance.
        QQmlEngine engine;
        torvel::prepareQmlEngine(engine);
        QQmlComponent probe(&engine, QUrl::fromLocalFile(file.absoluteFilePath()));
        std::unique_ptr<QObject> scene(probe.create());
        if (!scene) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(base), qPrintable(probe.errorString()));
            return false;
        }
        sizes = sizesOf(scene.get());
    }
    bool ok = true;
    for (const QSize &size : sizes) {
        QQmlEngine engine;
        torvel::prepareQmlEngine(engine);
        QQuickWindow window;
        window.resize(size);
        QQmlComponent component(&engine, QUrl::fromLocalFile(file.absoluteFilePath()));
        std::unique_ptr<QObject> scene(component.create());
        auto *item = qobject_cast<QQuickItem *>(scene.get());
        if (!item) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(base), qPrintable(component.errorString()));
            return false;
        }
        item->setParentItem(window.contentItem());
        item->setSize(size);
        torvel::TorvelDialogs::instance()->setHost(item);
        window.show();
        waitUntil([&] { return window.isExposed(); }, 5000);
        if (item->metaObject()->indexOfMethod("show()") >= 0)
            QMetaObject::invokeMethod(item, "show");
        const bool hasReady = item->property("ready").isValid();
        waitUntil([&] { return !hasReady || item->property("ready").toBool(); }, 5000);
        pause(450);  // let opening transitions finish
        const QImage image = window.grabWindow();
        const QString path = out.filePath(QStringLiteral("%1_%2x%3.png").arg(base).arg(size.width()).arg(size.height()));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "%s: could not save %s\n", qPrintable(base), qPrintable(path));
            ok = false;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
        // Close what the scene opened before the next size.
        if (QObject *dialog = torvel::TorvelDialogs::instance()->current())
            QMetaObject::invokeMethod(dialog, "close");
        waitUntil([] { return !torvel::TorvelDialogs::instance()->current(); }, 2000);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: torvel_screenshots <scenes> <output> [filter]\n");
        return 2;
    }
    torvel::buildTorvelTheme(true);
    // Scenes of the connection screens script the tunnel and session with this type.
    qmlRegisterType<torvel::scenes::SceneConnection>("TorvelScenes", 1, 0, "SceneConnection");
    const QDir scenes(QString::fromLocal8Bit(argv[1]));
    QDir out(QString::fromLocal8Bit(argv[2]));
    out.mkpath(QStringLiteral("."));
    const QString filter = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    bool ok = true;
    int count = 0;
    for (const QFileInfo &file : scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        if (!filter.isEmpty() && !file.completeBaseName().contains(filter))
            continue;
        ok = shoot(file, out) && ok;
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "no scene found in %s\n", qPrintable(scenes.path()));
        return 1;
    }
    return ok ? 0 : 1;
}
