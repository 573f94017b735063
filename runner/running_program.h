#pragma once

#include "runner/host_window.h"
#include "runner/orderly_exit.h"
#include "runner/window_channel_handler.h"

#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <memory>
#include <optional>

namespace torvel {
class RemoteControl;
class TorvelApplication;
} // namespace torvel

namespace torvel::runner {

class EndSignals;
class SingleInstance;
class TrayIcon;

// The parts of the one running instance, from its window to the application module, and how
// they are wired: every way to end the program leads to one orderly exit, the window channel
// and the command line reach the window, tray and tunnel. Members are declared in the order
// they must be built; the screens go first when it is destroyed, while their window is whole.
class RunningProgram {
public:
    RunningProgram(SingleInstance &instance, EndSignals &endSignals);
    ~RunningProgram();

    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // Starts the application module in the window; false when it could not be loaded.
    bool start(const QStringList &arguments);
    // Shows the window, or only the tray icon for a log-in start.
    void present(bool inTray);

    TorvelApplication *application() const;

private:
    void routeEndRequests(EndSignals &endSignals);
    void serveCommandLine();
    void followTheWindow();

    SingleInstance &_instance;
    QQmlEngine _engine;
    HostWindow _window;
    std::unique_ptr<TrayIcon> _tray;
    // Hides the window rather than destroying it: a request may come from inside one of the
    // window's own messages (the end of a Windows session).
    OrderlyExit _orderlyExit;
    std::optional<WindowChannelHandler> _channel;
    QPointer<TorvelApplication> _application;
    std::unique_ptr<RemoteControl> _remote;
};

} // namespace torvel::runner
