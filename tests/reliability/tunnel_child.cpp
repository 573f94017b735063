// Runs the client's tunnel in a process of its own, so a test can kill that process while the
// tunnel is up. Signs in to the service at argv[1] with the demo account (tokens in argv[2]),
// connects, prints "CONNECTED <core pid>" and keeps running until killed.
#include "real_tunnel.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace torvel;

namespace {

QCoro::Task<void> run(test::RealTunnel *t)
{
    co_await t->session->bootstrap();
    const bool signedIn = co_await t->session->login(QStringLiteral("demo@torvel.test"), QStringLiteral("torvel-demo-2026"));
    if (signedIn)
        co_await t->tunnel->connectAsync(QStringLiteral("vless-reality"));
    if (!signedIn || !t->tunnel->isConnected()) {
        std::printf("FAILED %s\n", qPrintable(signedIn ? t->tunnel->errorMessage() : t->session->messageText()));
        std::fflush(stdout);
        QCoreApplication::exit(1);
        co_return;
    }
    std::printf("CONNECTED %lld\n", static_cast<long long>(t->engine->corePid()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    test::RealTunnel tunnel(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QTimer::singleShot(0, &app, [&tunnel] { run(&tunnel); });
    return app.exec();
}
