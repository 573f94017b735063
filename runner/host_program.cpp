#include "runner/host_program.h"

#include "app/app_main.h"
#include "app/first_frame_marker.h"
#include "app/root_state.h"
#include "core/config/config_repository.h"
#include "core/logging/log_categories.h"
#include "core/logging/program_log.h"
#include "core/platform/program_version.h"
#include "core/window/method_channel.h"
#include "features/status/remote_control.h"
#include "runner/command_line.h"
#include "runner/end_signals.h"
#include "runner/host_window.h"
#include "runner/machine_renderer.h"
#include "runner/orderly_exit.h"
#include "runner/remote_client.h"
#include "runner/single_instance.h"
#include "runner/start_in_tray.h"
#include "runner/tray_icon.h"
#include "runner/win/platform_win.h"
#include "runner/window_channel_handler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCursor>
#include <QPointer>
#include <QQmlEngine>
#include <QSysInfo>

#include <chrono>

namespace torvel::shell {

namespace {

// "--quit" from the command line: the orderly end the tray menu's "退出Torvel VPN" starts,
// answered once the tunnel is down.
QCoro::Task<RemoteReply> quitProgram(QPointer<OrderlyExit> orderlyExit)
{
    if (orderlyExit && !orderlyExit->finished()) {
        orderlyExit->request();
        if (orderlyExit && !orderlyExit->finished())
            co_await qCoro(orderlyExit.data(), &OrderlyExit::done);
    }
    co_return RemoteReply{0, QStringLiteral("已退出"), {}};
}

} // namespace

int runHostProgram(int argc, char *argv[], std::function<void(TorvelApplication *)> started)
{
#ifdef Q_OS_WIN
    win::attachConsole();
#endif
    const CommandLineRequest request = parseCommandLine(hostArguments(argc, argv));
    if (request.kind != CommandLineRequest::Kind::Start) {
        QCoreApplication commandLine(argc, argv);
        return runCommandLineRequest(request, SingleInstance::defaultKey());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TorvelVPN"));
    QApplication::setQuitOnLastWindowClosed(false);  // closing only hides the window
    // From here a signal to end the program waits for the event loop instead of ending it at once.
    EndSignals endSignals;

    SingleInstance instance;
    if (!instance.acquire()) {
        // A log-in start finding the program already running leaves its window as it is.
        if (!request.inTray)
            instance.activateRunning();
        return 0;
    }
    // Only the one running instance writes the program log.
    ProgramLog::install();
    qCInfo(lcApp).noquote() << "TorvelVPN" << programVersion() << "started on" << QSysInfo::prettyProductName();

    adoptRendererForThisMachine();
    QQmlEngine engine;
    HostWindow window;

    std::unique_ptr<TrayIcon> tray;
    // The window is destroyed when this function returns: a request may come from inside one of
    // its own messages (the end of a Windows session).
    OrderlyExit orderlyExit([&] {
        tray->remove();
        window.hide();
    });
    auto *backend = new SystemTrayBackend([&window] { window.showMainWindow(); }, [&orderlyExit] { orderlyExit.request(); });
    tray = std::make_unique<TrayIcon>(std::unique_ptr<TrayBackend>(backend), systemUsesLightTheme,
                                      TrayIcon::defaultLogPath());
    QObject::connect(&endSignals, &EndSignals::received, &orderlyExit, &OrderlyExit::request);
    QObject::connect(&window, &HostWindow::endRequested, &orderlyExit, &OrderlyExit::request);
    QObject::connect(&window, &HostWindow::sessionEnding, &orderlyExit, &OrderlyExit::finishHere, Qt::DirectConnection);
    QObject::connect(&orderlyExit, &OrderlyExit::done, &window, &HostWindow::endFinished);
    QObject::connect(&orderlyExit, &OrderlyExit::done, &app, [] { QCoreApplication::exit(0); });

    WindowChannelHandler channel(&window, tray.get(), [] { return QCursor::pos(); });
    channel.install(ChannelMessenger::instance());
    // "torvel/vpn" deliberately has no handler here.

    TorvelApplication *application = startTorvelApp(engine, window, hostArguments(argc, argv));
    if (!application)
        return 1;
    QPointer<TorvelApplication> running(application);
    orderlyExit.setShutdown([running](std::chrono::milliseconds limit) -> QCoro::Task<void> {
        if (running)
            return running->shutdown(limit);
        return []() -> QCoro::Task<void> { co_return; }();
    });

    RemoteControl remote(application->rootState()->session(), application->rootState()->tunnel());
    QPointer<OrderlyExit> exitForCommands(&orderlyExit);
    instance.setCommandHandler([&remote, exitForCommands](RemoteCommand command) {
        if (command.verb == QLatin1String("quit"))
            return quitProgram(exitForCommands);
        return remote.run(command.verb, command.argument);
    });

    QObject::connect(&window, &HostWindow::firstFrameShown, &window, [&tray, &orderlyExit] {
        if (!orderlyExit.requested())
            tray->add();
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window, &orderlyExit] {
        if (!orderlyExit.requested())
            window.showMainWindow();
    });
    installFirstFrameMarker(window);
    presentAtStart(window, *tray, request.inTray);
    if (started)
        started(application);
    const int code = app.exec();
    instance.setCommandHandler({});
    ChannelMessenger::instance()->setHandler(QStringLiteral("torvel/window"), {});
    // The screens go while their window is whole. Left to the window's destructor, the item tree
    // is torn down first, and the bindings still alive in it (a sheet following the overlay's
    // width) lay out items that are already gone.
    delete running.data();
    qCInfo(lcApp) << "ended with code" << code;
    ProgramLog::uninstall();
    return code;
}

} // namespace torvel::shell
