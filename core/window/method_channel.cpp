#include "core/window/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

namespace torvel {

class ReplyWaiter : public QObject {
    Q_OBJECT
signals:
    void replied(torvel::MethodResponse response);
};

MethodResult::MethodResult(ReplyWaiter *waiter) : _waiter(waiter) {}

MethodResult::~MethodResult()
{
    if (!_replied)
        error(QStringLiteral("no-reply"), QStringLiteral("the handler did not answer"));
}

void MethodResult::success(const QVariant &value)
{
    MethodResponse r;
    r.kind = MethodResponse::Success;
    r.value = value;
    reply(std::move(r));
}

void MethodResult::error(const QString &code, const QString &message)
{
    MethodResponse r;
    r.kind = MethodResponse::Error;
    r.errorCode = code;
    r.errorMessage = message;
    reply(std::move(r));
}

void MethodResult::notImplemented()
{
    MethodResponse r;
    r.kind = MethodResponse::NotImplemented;
    reply(std::move(r));
}

void MethodResult::reply(MethodResponse response)
{
    if (_replied)
        return;
    _replied = true;
    QPointer<QObject> waiter(_waiter);
    // Resume the caller from the event loop, not from inside the handler's stack.
    QTimer::singleShot(0, waiter.data(), [waiter, response] {
        if (waiter)
            emit static_cast<ReplyWaiter *>(waiter.data())->replied(response);
    });
}

ChannelMessenger::ChannelMessenger(QObject *parent) : QObject(parent) {}

ChannelMessenger *ChannelMessenger::instance()
{
    static ChannelMessenger *messenger = new ChannelMessenger;
    return messenger;
}

void ChannelMessenger::setHandler(const QString &channel, MethodCallHandler handler)
{
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

QCoro::Task<MethodResponse> ChannelMessenger::send(QString channel, MethodCall call)
{
    auto *waiter = new ReplyWaiter;
    QPointer<ChannelMessenger> self(this);
    QTimer::singleShot(0, waiter, [self, waiter, channel, call] {
        if (!self || !self->_handlers.contains(channel)) {
            MethodResponse none;
            none.kind = MethodResponse::NoHandler;
            emit waiter->replied(none);
            return;
        }
        // Copy the handler: it may replace itself while running.
        const MethodCallHandler handler = self->_handlers.value(channel);
        handler(call, std::make_shared<MethodResult>(waiter));
    });
    MethodResponse response = co_await qCoro(waiter, &ReplyWaiter::replied);
    waiter->deleteLater();
    co_return response;
}

ChannelException::ChannelException(MethodResponse::Kind kind, const QString &code, const QString &message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), _kind(kind), _code(code)
{
}

MethodChannel::MethodChannel(QString name, ChannelMessenger *messenger)
    : _name(std::move(name)), _messenger(messenger)
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    _messenger->setHandler(_name, std::move(handler));
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant argument)
{
    const MethodResponse r = co_await _messenger->send(_name, MethodCall{method, argument});
    switch (r.kind) {
    case MethodResponse::Success:
        co_return r.value;
    case MethodResponse::Error:
        throw ChannelException(r.kind, r.errorCode, r.errorMessage);
    case MethodResponse::NotImplemented:
        throw ChannelException(r.kind, QStringLiteral("not-implemented"), method);
    case MethodResponse::NoHandler:
        break;
    }
    throw ChannelException(MethodResponse::NoHandler, QStringLiteral("no-handler"), _name);
}

} // namespace torvel

#include "method_channel.moc"
