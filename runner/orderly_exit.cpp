#include "runner/orderly_exit.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace torvel::runner {

OrderlyExit::OrderlyExit(std::function<void()> closeUi, QObject *parent)
    : QObject(parent), _closeUi(std::move(closeUi))
{
}

void OrderlyExit::request()
{
    if (_requested)
        return;
    _requested = true;
    if (_closeUi)
        _closeUi();
    if (!_shutdown) {
        finish();
        return;
    }
    // Whatever survives the bound is ended with the program (parent-death signal, job object)
    // and, failing that, by the orphan cleanup of the next start.
    QPointer<OrderlyExit> self(this);
    auto finished = [self] {
        if (self)
            self->finish();
    };
    _shutdown(kBound).then(finished, [finished](const std::exception &) { finished(); });
}

void OrderlyExit::finishHere()
{
    request();
    if (_finished)
        return;
    QEventLoop loop;
    connect(this, &OrderlyExit::done, &loop, &QEventLoop::quit);
    QTimer::singleShot(kBound + std::chrono::milliseconds(500), &loop, &QEventLoop::quit);
    loop.exec();
}

void OrderlyExit::finish()
{
    if (_finished)
        return;
    _finished = true;
    emit done();
}

} // namespace torvel::runner
