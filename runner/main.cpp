#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("TorvelVPN"));
    window.resize(400, 780);
    window.show();
    return app.exec();
}
