#include "app/app_main.h"

#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvel {

TorvelApplication::TorvelApplication(QObject *parent) : QObject(parent) {}

TorvelApplication::~TorvelApplication() = default;

QCoro::Task<void> TorvelApplication::shutdown(std::chrono::milliseconds limit)
{
    Q_UNUSED(limit);
    co_return;
}

void prepareQmlEngine(QQmlEngine &engine)
{
    const QString prefix = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(prefix))
        engine.addImportPath(prefix);
}

TorvelApplication *startTorvelApp(QQmlEngine &engine, QQuickWindow &window, QStringList arguments)
{
    Q_UNUSED(arguments);  // handed over by the host; nothing here reads them
    buildTorvelTheme(true);
    prepareQmlEngine(engine);

    auto *app = new TorvelApplication(&window);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/TorvelApp.qml")));
    QObject *object = component.create();
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        qWarning().noquote() << "root screen failed:" << component.errorString();
        delete object;
        delete app;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    root->setParent(app);
    root->setParentItem(window.contentItem());
    app->_root = root;
    TorvelDialogs::instance()->setHost(root);
    return app;
}

} // namespace torvel
