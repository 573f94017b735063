#include "runner/host_program.h"

#include "core/logging/log_categories.h"
#include "core/logging/program_log.h"
#include "core/platform/program_version.h"
#include "runner/command_line.h"
#include "runner/end_signals.h"
#include "runner/machine_renderer.h"
#include "runner/remote_client.h"
#include "runner/running_program.h"
#include "runner/single_instance.h"
#include "runner/win/platform_win.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSysInfo>

namespace torvel::runner {

namespace {

// The program after it took the single instance, until its event loop ends; 1 when the
// application module could not be loaded.
int runUntilQuit(QApplication &app, SingleInstance &instance, EndSignals &endSignals,
                 const CommandLineRequest &request, const QStringList &arguments,
                 const std::function<void(TorvelApplication *)> &started)
{
    RunningProgram program(instance, endSignals);
    if (!program.start(arguments))
        return 1;
    program.present(request.inTray);
    if (started)
        started(program.application());
    return app.exec();
}

} // namespace

int runHostProgram(int argc, char *argv[], std::function<void(TorvelApplication *)> started)
{
#ifdef Q_OS_WIN
    win::attachConsole();
#endif
    const QStringList arguments = hostArguments(argc, argv);
    const CommandLineRequest request = parseCommandLine(arguments);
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

    const int code = runUntilQuit(app, instance, endSignals, request, arguments, started);
    qCInfo(lcApp) << "ended with code" << code;
    ProgramLog::uninstall();
    return code;
}

} // namespace torvel::runner
