#include "core/vpn/timed_tcp_connect.h"

#include "core/vpn/bounded_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThreadPool>

#include <QCoroSignal>

#include <memory>

namespace torvel::timed_tcp_connect {

namespace {

// The workers belong to the application object, so they are joined while it goes away (at most
// one connect timeout after the last probe began), before any of Qt's own statics are torn down.
QThreadPool &workers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(kWorkers);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

std::optional<int> measureHere(const QString &host, int port, std::chrono::milliseconds limit)
{
    if (port <= 0 || port > 65535 || host.isEmpty())
        return std::nullopt;
    QTcpSocket socket;
    QElapsedTimer watch;
    watch.start();
    socket.connectToHost(host, static_cast<quint16>(port));
    const bool connected = socket.waitForConnected(static_cast<int>(limit.count()));
    const qint64 elapsed = watch.elapsed();
    socket.abort();
    if (!connected || elapsed > limit.count())
        return std::nullopt;
    return static_cast<int>(elapsed);
}

QCoro::Task<std::optional<int>> measure(QString host, int port, std::chrono::milliseconds limit)
{
    // The worker may finish after this coroutine's caller is gone: the answer and the notifier
    // are shared with it, and the notifier is deleted on its own thread's event loop.
    auto answer = std::make_shared<std::optional<int>>();
    std::shared_ptr<detail::SettleNotifier> done(new detail::SettleNotifier,
                                                 [](detail::SettleNotifier *n) { n->deleteLater(); });
    workers().start([host, port, limit, answer, done] {
        *answer = measureHere(host, port, limit);
        QMetaObject::invokeMethod(done.get(), &detail::SettleNotifier::settled, Qt::QueuedConnection);
    });
    co_await qCoro(done.get(), &detail::SettleNotifier::settled);
    co_return *answer;
}

} // namespace torvel::timed_tcp_connect
