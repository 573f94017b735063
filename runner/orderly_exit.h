#pragma once

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace torvel::runner {

// The one way the program ends on request, whoever asks: "退出Torvel VPN" in the tray menu,
// SIGTERM, SIGINT or SIGHUP, the console's control events, the end of the Windows session. The
// tray icon and the window go at once; a running tunnel comes down (core first, then the
// service) within kBound; then done() tells the program to end its event loop with exit code 0.
// Later requests join the first one.
class OrderlyExit : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBound{4000};

    // Takes the tunnel down, waiting at most the limit it is given; never fails.
    using Shutdown = std::function<QCoro::Task<void>(std::chrono::milliseconds limit)>;

    // `closeUi` removes the tray icon and hides the window.
    explicit OrderlyExit(std::function<void()> closeUi, QObject *parent = nullptr);

    // Without one (the application module is not up yet) the exit is immediate.
    void setShutdown(Shutdown shutdown) { _shutdown = std::move(shutdown); }

    bool requested() const { return _requested; }
    bool finished() const { return _finished; }

    void request();
    // For a caller whose return ends the process (the end of a Windows session): runs the exit to
    // its end before returning, in a local event loop, bounded by kBound and a little slack.
    void finishHere();

signals:
    // The tunnel is down (or the bound passed): the event loop may end.
    void done();

private:
    void finish();

    std::function<void()> _closeUi;
    Shutdown _shutdown;
    bool _requested = false;
    bool _finished = false;
};

} // namespace torvel::runner
