// Soak: the client's tunnel connected for a long time with the product's periods (rate sampler
// 1 s, liveness 15 s, heartbeat 60 s), the platform engine running the stand-in core, against the
// reference service, all inside a private network namespace this program creates. A datagram a
// second goes into the tunnel so the totals move. Prints resident memory, file handles, sockets,
// core processes and engine log rotations at the start, every minute and at the end; exits 1 when
// memory grew by 5 MB or more, handles or sockets grew, the tunnel did not stay up, or the engine
// log never rotated.
//
//     torvel-soak [--minutes N] [--rotate-bytes B]      (scripts/soak builds and runs it)
#include "real_tunnel.h"

#include "core/vpn/engine_host_linux.h"
#include "support/devcore_fixture.h"
#include "support/devservice_process.h"
#include "support/netns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <climits>
#include <cstdio>
#include <unistd.h>

using namespace torvel;

namespace {

struct Sample {
    qint64 rssKb = 0;
    int fds = 0;
    int sockets = 0;
    int cores = 0;
    qint64 logBytes = 0;
    QStringList handles;  // what each open descriptor points at
};

// The steady handle counts of a window of samples: the fewest seen, so that a request in flight
// at one sampling moment does not count as a leak.
struct Steady {
    int fds = 0;
    int sockets = 0;
    QStringList handles;
};

Steady steadyOf(const QList<Sample> &window)
{
    Steady out{INT_MAX, INT_MAX, {}};
    for (const Sample &s : window) {
        if (s.fds < out.fds) {
            out.fds = s.fds;
            out.handles = s.handles;
        }
        out.sockets = std::min(out.sockets, s.sockets);
    }
    return out;
}

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void countHandles(Sample &s)
{
    const QDir fdDir(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fdDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        ++s.fds;
        char target[256] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fdDir.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray text(target, n > 0 ? int(n) : 0);
        if (text.startsWith("socket:"))
            ++s.sockets;
        // socket and pipe numbers differ between samples; their kinds are what can be compared
        s.handles << QString::fromUtf8(text.startsWith("socket:") || text.startsWith("pipe:") ? text.left(text.indexOf(':')) : text);
    }
}

void print(const char *label, const Sample &s, qint64 minutes, int rotations)
{
    std::printf("%-6s t=%3lldmin rss=%lld kB fds=%d sockets=%d cores=%d log=%lld B rotations=%d\n", label,
                static_cast<long long>(minutes), static_cast<long long>(s.rssKb), s.fds, s.sockets, s.cores,
                static_cast<long long>(s.logBytes), rotations);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const QString netns = test::enterPrivateNetns();
    QCoreApplication app(argc, argv);
    int minutes = 30;
    qint64 rotateBytes = 16 * 1024;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rotate-bytes"))
            rotateBytes = args[i + 1].toLongLong();
    }
    if (!netns.isEmpty() || minutes <= 0) {
        std::fprintf(stderr, "soak: %s\n", netns.isEmpty() ? "--minutes must be positive" : qPrintable(netns));
        return 2;
    }

    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString core = test::installDevcoreWithRuleSets(bin);
    qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
    qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/ip");
    qputenv("TORVEL_DATA_DIR", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TORVEL_CORE_DIR", bin.toUtf8());
    test::DevserviceProcess::Options options;
    options.seedDemo = true;
    test::DevserviceProcess service(options);
    if (core.isEmpty() || !service.start()) {
        std::fprintf(stderr, "soak: stand-ins did not start (TORVEL_TEST_BINARY_DIR=%s)\n%s\n",
                     qgetenv("TORVEL_TEST_BINARY_DIR").constData(), qPrintable(service.log()));
        return 2;
    }
    const QString url = service.baseUrl().toString();

    // The product's periods and waits; only the log rotation size is small so that a short run
    // shows rotation too.
    test::RealTunnelTimings timings;
    timings.logRotateBytes = rotateBytes;
    auto tunnel = std::make_unique<test::RealTunnel>(url, url, dir.filePath(QStringLiteral("auth.json")), timings);
    const QString logPath = dir.filePath(QStringLiteral("data/winbox.log"));

    int rotations = 0;
    // Connections made for one request (heartbeat, liveness, the service's pool) come and go; the
    // lowest count over two heartbeat periods is the steady one.
    constexpr int windowSeconds = 120;
    QList<Sample> window;   // the last two minutes
    Steady warm;            // steady counts over minutes 1 to 3 (every timer has run by then)
    bool warmTaken = false;
    qint64 lastLogSize = 0;
    int exitCode = 0;
    Sample first;
    QElapsedTimer clock;
    QUdpSocket udp;
    QTimer second;
    int secondsConnected = 0;
    int secondsDown = 0;

    auto sample = [&] {
        Sample s;
        s.rssKb = rssKb();
        countHandles(s);
        s.cores = int(LinuxEngineHost::processesRunning(core).size());
        s.logBytes = QFileInfo(logPath).size();
        return s;
    };

    auto finish = [&] {
        second.stop();
        const Sample last = sample();
        print("end", last, clock.elapsed() / 60000, rotations);
        const qint64 growth = last.rssKb - first.rssKb;
        if (!warmTaken)
            warm = Steady{first.fds, first.sockets, first.handles};
        const Steady end = steadyOf(window);
        std::printf("RSS growth %lld kB (limit < 5120 kB); steady fds %d -> %d; steady sockets %d -> %d "
                    "(minutes 1-3 -> last two minutes); engine log rotations %d; "
                    "connected %d s, not connected %d s\n",
                    static_cast<long long>(growth), warm.fds, end.fds, warm.sockets, end.sockets, rotations,
                    secondsConnected, secondsDown);
        QStringList added = end.handles;
        for (const QString &h : warm.handles)
            added.removeOne(h);
        if (!added.isEmpty())
            std::printf("handles added: %s\n", qPrintable(added.join(QStringLiteral(", "))));
        if (growth >= 5120 || end.fds > warm.fds || end.sockets > warm.sockets || secondsDown > 0 || rotations == 0
            || last.cores != 1)
            exitCode = 1;
        std::printf("%s\n", exitCode == 0 ? "SOAK OK" : "SOAK FAILED");
        std::fflush(stdout);
        tunnel->tunnel->disconnectAsync().then([&] {
            tunnel.reset();
            service.stop();
            QCoreApplication::exit(exitCode);
        });
    };

    QObject::connect(&second, &QTimer::timeout, [&] {
        udp.writeDatagram(QByteArray(200, 's'), QHostAddress(QStringLiteral("172.19.0.2")), 9);
        if (tunnel->tunnel->isConnected())
            ++secondsConnected;
        else
            ++secondsDown;
        const qint64 size = QFileInfo(logPath).size();
        if (size < lastLogSize)
            ++rotations;
        lastLogSize = size;
        const qint64 elapsed = clock.elapsed();
        window << sample();
        while (window.size() > windowSeconds)
            window.removeFirst();
        if (!warmTaken && elapsed >= 60000 + windowSeconds * 1000) {
            warm = steadyOf(window);
            warmTaken = true;
        }
        if (elapsed / 1000 % 60 == 0 && elapsed >= 60000)
            print("minute", window.last(), elapsed / 60000, rotations);
        if (elapsed >= qint64(minutes) * 60000)
            finish();
    });

    auto start = [&]() -> QCoro::Task<void> {
        co_await tunnel->session->bootstrap();
        const bool signedIn = co_await tunnel->session->login(QString::fromLatin1(test::DevserviceProcess::demoEmail),
                                                             QString::fromLatin1(test::DevserviceProcess::demoPassword));
        if (signedIn)
            co_await tunnel->tunnel->connectAsync(QStringLiteral("vless-reality"));
        if (!signedIn || !tunnel->tunnel->isConnected()) {
            std::fprintf(stderr, "soak: could not connect: %s\n", qPrintable(tunnel->tunnel->errorMessage()));
            QCoreApplication::exit(2);
            co_return;
        }
        clock.start();
        first = sample();
        lastLogSize = first.logBytes;
        print("start", first, 0, 0);
        second.start(1000);
    };
    QTimer::singleShot(0, &app, [&] { start().then([] {}); });
    return app.exec();
}
