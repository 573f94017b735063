#include "app/app_main.h"

#include "app/app_connection_services.h"
#include "app/root_state.h"
#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "core/config/config_repository.h"
#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/settings/app_settings.h"
#include "services/screen_services.h"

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
    if (_state)
        co_await _state->shutdown(limit);
}

namespace {

// On screen: neither hidden (closed to the tray) nor minimised.
bool onScreen(QWindow::Visibility visibility)
{
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

// The window's visibility is the one source of `windowShown`: the root state holds it (and
// pauses the tunnel's rate sampler), the screens hear it through their services.
void followWindow(QQuickWindow &window, RootState *state, ConnectionServices *connection)
{
    QObject::connect(state, &RootState::windowShownChanged, ScreenServices::instance(), &ScreenServices::setWindowShown);
    QObject::connect(state, &RootState::windowShownChanged, connection, &ConnectionServices::setWindowShown);
    QObject::connect(&window, &QWindow::visibilityChanged, state,
                     [state](QWindow::Visibility visibility) { state->setWindowShown(onScreen(visibility)); });
    state->setWindowShown(onScreen(window.visibility()));
}

// The one hand-over: every screen reaches the services through ScreenServices.
void handServicesToScreens(RootState &state, ConfigRepository *config, ConnectionServices *connection)
{
    ScreenServices &services = *ScreenServices::instance();
    services.setSession(state.session());
    services.setTunnel(state.tunnel());
    services.setAutoReconnect(state.autoReconnect());
    services.setConfig(config);
    services.setConnection(connection);
}

} // namespace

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
    // Built before any screen and kept for the whole run: the API client (15 s connection
    // timeout, the default of its timeouts) and the configuration repository over it.
    app->_api = new ApiClient(appSettings().apiBaseUrl, app);
    app->_repo = new ConfigRepository(app->_api, app);
    app->_state = new RootState(app->_api, app->_repo, createPlatformEngineParts, {}, app);
    auto *connection = new AppConnectionServices(app->_state->session(), app->_state->tunnel(), app);
    handServicesToScreens(*app->_state, app->_repo, connection);
    followWindow(window, app->_state, connection);
    QPointer<RootState> state(app->_state);
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = QObject::connect(&window, &QQuickWindow::frameSwapped, app, [state, firstFrame] {
        QObject::disconnect(*firstFrame);
        if (state)
            state->onFirstFrame();
    });

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/TorvelApp.qml")));
    QObject *object = component.create();
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        qCCritical(lcUi).noquote() << "root screen failed:" << component.errorString();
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
