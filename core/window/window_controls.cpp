#include "core/window/window_controls.h"

#include "core/logging/log_categories.h"
#include "core/window/method_channel.h"

#include <QDebug>

namespace torvel {

namespace {
ChannelMessenger *g_messenger = nullptr;
}

void WindowControls::setMessenger(ChannelMessenger *messenger) { g_messenger = messenger; }

QCoro::Task<void> WindowControls::invoke(QString method, QVariant argument)
{
    MethodChannel channel(channelName, g_messenger ? g_messenger : ChannelMessenger::instance());
    const MethodResponse response = co_await channel.invokeMethod(method, argument);
    // Window actions are cosmetic: the caller carries on whatever the host answered.
    if (response.kind != MethodResponse::Success)
        qCWarning(lcWindow).noquote() << "window channel" << method << "failed:" << MethodChannel::describe(response);
}

QCoro::Task<void> WindowControls::close() { return invoke(QStringLiteral("close"), {}); }
QCoro::Task<void> WindowControls::minimize() { return invoke(QStringLiteral("minimize"), {}); }
QCoro::Task<void> WindowControls::dragStart() { return invoke(QStringLiteral("dragStart"), {}); }
QCoro::Task<void> WindowControls::dragMove() { return invoke(QStringLiteral("dragMove"), {}); }

QCoro::Task<void> WindowControls::setTrayState(bool connected)
{
    return invoke(QStringLiteral("setTrayState"), QVariant(connected));
}

QCoro::Task<void> WindowControls::setTrayTip(QString text)
{
    return invoke(QStringLiteral("setTrayTip"), QVariant(text));
}

QCoro::Task<void> WindowControls::showTrayNotice(QString text)
{
    return invoke(QStringLiteral("showTrayNotice"), QVariant(text));
}

void WindowControlsBridge::minimize() { WindowControls::minimize(); }
void WindowControlsBridge::close() { WindowControls::close(); }

} // namespace torvel
