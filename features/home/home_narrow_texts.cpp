#include "features/home/home_narrow_texts.h"

#include "features/status/routing_modes.h"
#include "features/status/tunnel_wording.h"

namespace torvel {

using home::TunnelState;

HomeNarrowTexts::HomeNarrowTexts(const HomeFacts *facts, QObject *parent)
    : PropertyPublisher(parent), _f(facts)
{
}

bool HomeNarrowTexts::showExpired() const
{
    return _f->session.hasProfile && subscriptionExpired(_f->session.expiresAt, _f->now());
}

QString HomeNarrowTexts::pillText() const
{
    switch (_f->tunnel.state) {
    case TunnelState::idle:
        return QStringLiteral("未连接");
    case TunnelState::connecting:
        return QStringLiteral("连接中…");
    case TunnelState::connected:
        return QStringLiteral("已连接 · ") + home::_durationText(_f->tunnel.connectedAt, _f->now());
    case TunnelState::disconnecting:
        return QStringLiteral("断开中…");
    case TunnelState::failed:
        return _f->tunnel.errorMessage ? friendlyTunnelError(*_f->tunnel.errorMessage) : QStringLiteral("连接失败");
    }
    return {};
}

QString HomeNarrowTexts::pillTone() const
{
    if (_f->connected())
        return QStringLiteral("success");
    if (_f->busy())
        return QStringLiteral("accent");
    return QStringLiteral("muted");
}

QString HomeNarrowTexts::dialTitle() const
{
    if (_f->connected())
        return QStringLiteral("已连接");
    if (_f->busy())
        return QStringLiteral("处理中…");
    return QStringLiteral("点击连接");
}

QString HomeNarrowTexts::dialLine() const
{
    if (_f->connected())
        return QStringLiteral("节点：") + home::proxyNameOf(_f->tunnel);
    return home::dialRestLine(_f->tunnel, _f->compactDial());
}

bool HomeNarrowTexts::showSubscribe() const
{
    return _f->failed() && home::_needsSubscription(_f->tunnel.errorMessage);
}

bool HomeNarrowTexts::showFailure() const
{
    return _f->failed() && !home::_needsSubscription(_f->tunnel.errorMessage);
}

QString HomeNarrowTexts::failureMessage() const
{
    // The home words the message and the card words it again, as both are shown by the card.
    const QString worded = friendlyTunnelError(_f->tunnel.errorMessage.value_or(QStringLiteral("未知错误")));
    return friendlyTunnelError(worded);
}

QString HomeNarrowTexts::bottomLabel() const
{
    return _f->connected() ? QStringLiteral("断开连接") : QStringLiteral("开始连接");
}

QString HomeNarrowTexts::bottomCaption() const
{
    return _f->connected() ? QStringLiteral("流量已加密，可安全使用") : QStringLiteral("连接后自动开启全局加密");
}

QString HomeNarrowTexts::routeModeLabel() const
{
    return routingModeTitle(_f->tunnel.routingMode);
}

QVariantList HomeNarrowTexts::routingOptions() const
{
    return routingModeRows(_f->tunnel.routingMode);
}

} // namespace torvel
