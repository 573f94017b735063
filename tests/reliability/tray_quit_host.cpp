// The host program TorvelVPN, run whole and driven as a user would: signs in with the demo
// account, connects (printing "CONNECTING" when the tunnel starts to), prints "CONNECTED" and, on
// the line "quit" from its standard input, chooses "退出Torvel VPN" in the tray menu. When the
// program's event loop has ended, just before the process ends, it prints
// "LEFT <cores still running> <ms since the menu item was chosen, -1 without it>". A connect that
// the program's own end cut short is no failure of this driver.
#include "app/app_main.h"
#include "app/root_state.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/vpn/engine_host_linux.h"
#include "core/vpn/tunnel_controller.h"
#include "runner/host_program.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroSignal>

#include <cstdio>
#include <unistd.h>
#include <utility>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

using namespace torvel;

namespace {

QElapsedTimer g_sinceQuit;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Chooses the tray menu item reading `text`, as a click on it does.
bool chooseTrayItem(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget)) {
            for (QAction *action : menu->actions()) {
                if (action->text() == text) {
                    action->trigger();
                    return true;
                }
            }
        }
    }
    return false;
}

// Prints "CONNECTING" the first time the tunnel starts to connect (outside the coroutine: GCC 12
// mishandles lambdas that capture coroutine locals).
void sayWhenConnecting(TunnelController *tunnel)
{
    QObject::connect(tunnel, &TunnelController::changed, tunnel, [tunnel] {
        static bool told = false;
        if (tunnel->isConnecting() && !std::exchange(told, true))
            say(QStringLiteral("CONNECTING"));
    });
}

QCoro::Task<void> signInAndConnect(QPointer<RootState> state)
{
    while (state && state->session()->isRestoring())
        co_await qCoro(state->session(), &SessionController::changed);
    if (!state)
        co_return;
    const bool signedIn = co_await state->session()->login(QStringLiteral("demo@torvel.test"),
                                                           QStringLiteral("torvel-demo-2026"));
    if (!state)
        co_return;
    if (signedIn) {
        sayWhenConnecting(state->tunnel());
        co_await state->tunnel()->connectAsync(QStringLiteral("vless-reality"));
    }
    if (!state || state->tunnel()->isClosed())
        co_return;
    if (!signedIn || !state->tunnel()->isConnected()) {
        say(QStringLiteral("FAILED ") + (signedIn ? state->tunnel()->errorMessage() : state->session()->messageText()));
        QCoreApplication::exit(1);
        co_return;
    }
    say(QStringLiteral("CONNECTED"));
}

void started(TorvelApplication *application)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, application);
    QObject::connect(input, &QSocketNotifier::activated, application, [input] {
        char buffer[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        if (QByteArray(buffer, int(n)).contains("quit")) {
            input->setEnabled(false);
            g_sinceQuit.start();
            if (!chooseTrayItem(QStringLiteral("退出Torvel VPN"))) {
                say(QStringLiteral("NO MENU ITEM"));
                QCoreApplication::exit(3);
            }
        }
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        const QString core = QDir(qEnvironmentVariable("TORVEL_CORE_DIR")).filePath(QStringLiteral("sing-box"));
        say(QStringLiteral("LEFT %1 %2")
                .arg(LinuxEngineHost::processesRunning(core).size())
                .arg(g_sinceQuit.isValid() ? g_sinceQuit.elapsed() : -1));
    });
    signInAndConnect(application->rootState());
}

} // namespace

int main(int argc, char *argv[])
{
    return runner::runHostProgram(argc, argv, started);
}
