#include "app/first_frame_marker.h"

#include <QDateTime>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

namespace torvel {

void installFirstFrameMarker(QQuickWindow &window)
{
    if (qEnvironmentVariableIsEmpty("TORVEL_BENCH_FIRST_FRAME"))
        return;
    struct Once {
        std::atomic<bool> done{false};
        QMetaObject::Connection connection;
    };
    auto once = std::make_shared<Once>();
    // Direct: frameSwapped comes from the render thread when there is one; the time is what counts.
    once->connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [once] {
        if (once->done.exchange(true))
            return;
        QObject::disconnect(once->connection);
        std::printf("FIRST_FRAME %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    }, Qt::DirectConnection);
}

} // namespace torvel
