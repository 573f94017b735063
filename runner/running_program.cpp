#include "runner/running_program.h"

#include "app/app_main.h"
#include "app/first_frame_marker.h"
#include "app/root_state.h"
#include "core/config/config_repository.h"
#include "core/window/method_channel.h"
#include "features/status/remote_control.h"
#include "runner/end_signals.h"
#include "runner/single_instance.h"
#include "runner/start_in_tray.h"
#include "runner/tray_icon.h"

#include <QCoroSignal>
#include <QCursor>

namespace torvel::runner {

namespace {

const QString kWindowChannel = QStringLiteral("torvel/window");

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

RunningProgram::RunningProgram(SingleInstance &instance, EndSignals &endSignals)
    : _instance(instance)
    , _orderlyExit([this] {
        _tray->remove();
        _window.hide();
    })
{
    auto *backend = new SystemTrayBackend([this] { _window.showMainWindow(); }, [this] { _orderlyExit.request(); });
    _tray = std::make_unique<TrayIcon>(std::unique_ptr<TrayBackend>(backend), systemUsesLightTheme,
                                       TrayIcon::defaultLogPath());
    routeEndRequests(endSignals);
    _channel.emplace(&_window, _tray.get(), [] { return QCursor::pos(); });
    _channel->install(ChannelMessenger::instance());
    // "torvel/vpn" deliberately has no handler here.
}

RunningProgram::~RunningProgram()
{
    _instance.setCommandHandler({});
    ChannelMessenger::instance()->setHandler(kWindowChannel, {});
    // The screens go while their window is whole. Left to the window's destructor, the item tree
    // is torn down first, and the bindings still alive in it (a sheet following the overlay's
    // width) lay out items that are already gone.
    delete _application.data();
}

bool RunningProgram::start(const QStringList &arguments)
{
    _application = startTorvelApp(_engine, _window, arguments);
    if (!_application)
        return false;
    QPointer<TorvelApplication> running(_application);
    _orderlyExit.setShutdown([running](std::chrono::milliseconds limit) -> QCoro::Task<void> {
        if (running)
            return running->shutdown(limit);
        return []() -> QCoro::Task<void> { co_return; }();
    });
    serveCommandLine();
    followTheWindow();
    return true;
}

TorvelApplication *RunningProgram::application() const
{
    return _application.data();
}

void RunningProgram::present(bool inTray)
{
    installFirstFrameMarker(_window);
    presentAtStart(_window, *_tray, inTray);
}

// The tray menu, the system's signals, the window's own close and the end of the Windows session
// all end the program through the one orderly exit.
void RunningProgram::routeEndRequests(EndSignals &endSignals)
{
    QObject::connect(&endSignals, &EndSignals::received, &_orderlyExit, &OrderlyExit::request);
    QObject::connect(&_window, &HostWindow::endRequested, &_orderlyExit, &OrderlyExit::request);
    QObject::connect(&_window, &HostWindow::sessionEnding, &_orderlyExit, &OrderlyExit::finishHere,
                     Qt::DirectConnection);
    QObject::connect(&_orderlyExit, &OrderlyExit::done, &_window, &HostWindow::endFinished);
    QObject::connect(&_orderlyExit, &OrderlyExit::done, &_window, [] { QCoreApplication::exit(0); });
}

// Commands from a second start of the program: "--quit" ends it, the others drive the tunnel.
void RunningProgram::serveCommandLine()
{
    _remote = std::make_unique<RemoteControl>(_application->rootState()->session(),
                                              _application->rootState()->tunnel());
    QPointer<OrderlyExit> exitForCommands(&_orderlyExit);
    _instance.setCommandHandler([remote = _remote.get(), exitForCommands](RemoteCommand command) {
        if (command.verb == QLatin1String("quit"))
            return quitProgram(exitForCommands);
        return remote->run(command.verb, command.argument);
    });
}

// The tray icon appears with the first frame; a second start brings the window forward. Neither
// once the program is ending.
void RunningProgram::followTheWindow()
{
    QObject::connect(&_window, &HostWindow::firstFrameShown, &_window, [this] {
        if (!_orderlyExit.requested())
            _tray->add();
    });
    QObject::connect(&_instance, &SingleInstance::activationRequested, &_window, [this] {
        if (!_orderlyExit.requested())
            _window.showMainWindow();
    });
}

} // namespace torvel::runner
