#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace torvel {

// A named channel between the application module and the program that hosts it. A call is a
// method name plus one argument value; the reply is a success with a value, an error, or
// "not implemented". Calls are delivered from the event loop (never inside the caller's stack)
// on the messenger's thread, and the caller resumes when the handler replies.

struct MethodCall {
    QString method;
    QVariant argument;
};

struct MethodResponse {
    enum Kind { Success, Error, NotImplemented, NoHandler };
    Kind kind = NoHandler;
    QVariant value;          // Success
    QString errorCode;       // Error
    QString errorMessage;    // Error
};

class ReplyWaiter;

// Handed to a handler; the first reply wins. A handler that drops it without replying answers
// an error, so a caller never waits forever.
class MethodResult {
public:
    explicit MethodResult(ReplyWaiter *waiter);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(const QVariant &value = {});
    void error(const QString &code, const QString &message);
    void notImplemented();
    bool replied() const { return _replied; }

private:
    void reply(MethodResponse response);

    QPointer<QObject> _waiter;
    bool _replied = false;
};

using MethodCallHandler = std::function<void(const MethodCall &, std::shared_ptr<MethodResult>)>;

// Routes calls by channel name to the handler the host registered.
class ChannelMessenger : public QObject {
    Q_OBJECT
public:
    explicit ChannelMessenger(QObject *parent = nullptr);

    // The process-wide messenger the host and the application module share.
    static ChannelMessenger *instance();

    // An empty handler removes the channel's handler.
    void setHandler(const QString &channel, MethodCallHandler handler);
    bool hasHandler(const QString &channel) const { return _handlers.contains(channel); }

    // Never throws; a channel without a handler answers `NoHandler`.
    QCoro::Task<MethodResponse> send(QString channel, MethodCall call);

private:
    QHash<QString, MethodCallHandler> _handlers;
};

class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelMessenger *messenger = ChannelMessenger::instance());

    QString name() const { return _name; }

    // Host side.
    void setMethodCallHandler(MethodCallHandler handler);

    // Caller side: the host's reply. Never throws; a failed call is a reply of another kind
    // (exceptions are kept out of these coroutines on purpose, see `describe`).
    QCoro::Task<MethodResponse> invokeMethod(QString method, QVariant argument = {});

    // One line for logs: "ok", "error <code>: <message>", "not implemented", "no handler".
    static QString describe(const MethodResponse &response);

private:
    QString _name;
    ChannelMessenger *_messenger;
};

} // namespace torvel
