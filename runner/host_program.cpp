#include "runner/host_program.h"

#include "app/app_main.h"
#include "app/first_frame_marker.h"
#include "core/window/method_channel.h"
#include "runner/command_line.h"
#include "runner/host_window.h"
#include "runner/single_instance.h"
#include "runner/tray_icon.h"
#include "runner/win/platform_win.h"
#include "runner/window_channel_handler.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QQmlEngine>

#include <chrono>

namespace torvel::shell {

int runHostProgram(int argc, char *argv[], std::function<void(TorvelApplication *)> started)
{
#ifdef Q_OS_WIN
    win::attachConsole();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TorvelVPN"));
    QApplication::setQuitOnLastWindowClosed(false);  // closing only hides the window

    SingleInstance instance;
    if (!instance.acquire()) {
        instance.activateRunning();
        return 0;
    }

    QQmlEngine engine;
    HostWindow window;

    std::unique_ptr<TrayIcon> tray;
    bool quitting = false;
    TorvelApplication *application = nullptr;
    auto quit = [&] {
        if (quitting)
            return;
        quitting = true;
        tray->remove();
        window.hide();
        window.destroy();
        // The tunnel goes down before the process ends (bounded); whatever survives is removed by
        // the orphan cleanup of the next start.
        auto done = [] { QCoreApplication::exit(0); };
        if (application)
            application->shutdown(std::chrono::seconds(4)).then(done);
        else
            done();
    };
    auto *backend = new SystemTrayBackend([&window] { window.showMainWindow(); }, quit);
    tray = std::make_unique<TrayIcon>(std::unique_ptr<TrayBackend>(backend), systemUsesLightTheme,
                                      TrayIcon::defaultLogPath());

    WindowChannelHandler channel(&window, tray.get(), [] { return QCursor::pos(); });
    channel.install(ChannelMessenger::instance());
    // "torvel/vpn" deliberately has no handler here.

    application = startTorvelApp(engine, window, hostArguments(argc, argv));
    if (!application)
        return 1;

    QObject::connect(&window, &HostWindow::firstFrameShown, &window, [&tray] { tray->add(); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] { window.showMainWindow(); });
    installFirstFrameMarker(window);
    window.show();
    if (started)
        started(application);
    const int code = app.exec();
    ChannelMessenger::instance()->setHandler(QStringLiteral("torvel/window"), {});
    return code;
}

} // namespace torvel::shell
