#include "core/window/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

namespace torvel {

// Holds the reply until the waiting caller picks it up. The signal carries nothing so that the
// queued resumption needs no registered argument type.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    MethodResponse response;
signals:
    void replied();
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
    auto *waiter = static_cast<ReplyWaiter *>(_waiter.data());
    if (!waiter)
        return;
    waiter->response = std::move(response);
    // The caller resumes from the event loop (the awaiter's connection is queued), never from
    // inside the handler's stack.
    emit waiter->replied();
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
            waiter->response.kind = MethodResponse::NoHandler;
            emit waiter->replied();
            return;
        }
        // Copy the handler: it may replace itself while running.
        const MethodCallHandler handler = self->_handlers.value(channel);
        handler(call, std::make_shared<MethodResult>(waiter));
    });
    co_await qCoro(waiter, &ReplyWaiter::replied);
    MethodResponse response = waiter->response;
    waiter->deleteLater();
    co_return response;
}

MethodChannel::MethodChannel(QString name, ChannelMessenger *messenger)
    : _name(std::move(name)), _messenger(messenger)
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    _messenger->setHandler(_name, std::move(handler));
}

QCoro::Task<MethodResponse> MethodChannel::invokeMethod(QString method, QVariant argument)
{
    return _messenger->send(_name, MethodCall{std::move(method), std::move(argument)});
}

QString MethodChannel::describe(const MethodResponse &response)
{
    switch (response.kind) {
    case MethodResponse::Success:
        return QStringLiteral("ok");
    case MethodResponse::Error:
        return QStringLiteral("error %1: %2").arg(response.errorCode, response.errorMessage);
    case MethodResponse::NotImplemented:
        return QStringLiteral("not implemented");
    case MethodResponse::NoHandler:
        break;
    }
    return QStringLiteral("no handler");
}

} // namespace torvel

#include "method_channel.moc"
