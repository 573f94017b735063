#include "features/status/remote_control.h"

#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"
#include "features/status/status_line.h"
#include "features/status/tunnel_wording.h"

#include <QCoroSignal>

namespace torvel {

namespace {

const QString kGone = QStringLiteral("程序正在退出");

bool isMode(const QString &mode)
{
    return mode == QLatin1String("smart") || mode == QLatin1String("global") || mode == QLatin1String("direct");
}

} // namespace

RemoteControl::RemoteControl(SessionController *session, TunnelController *tunnel, QObject *parent)
    : QObject(parent), _session(session), _tunnel(tunnel)
{
}

QCoro::Task<RemoteReply> RemoteControl::run(QString verb, QString argument)
{
    RemoteReply reply;
    if (verb == QLatin1String("status"))
        reply = status();
    else if (verb == QLatin1String("connect"))
        reply = co_await connectTunnel(argument);
    else if (verb == QLatin1String("disconnect"))
        reply = co_await disconnectTunnel();
    else if (verb == QLatin1String("mode"))
        reply = co_await changeMode(argument);
    else
        reply = failure(QStringLiteral("不认识的命令：") + verb);
    co_return reply;
}

QCoro::Task<bool> RemoteControl::settled()
{
    QPointer<RemoteControl> self(this);
    while (self && _session && _session->isRestoring())
        co_await qCoro(_session.data(), &SessionController::changed);
    while (self && _tunnel && (_tunnel->isConnecting() || _tunnel->isDisconnecting()))
        co_await qCoro(_tunnel.data(), &TunnelController::changed);
    co_return self && _session && _tunnel;
}

QCoro::Task<bool> RemoteControl::settledAfter(QPointer<RemoteControl> self)
{
    if (!self)
        co_return false;
    const bool ready = co_await self->settled();
    co_return ready;
}

QCoro::Task<RemoteReply> RemoteControl::connectTunnel(QString nodeCode)
{
    QPointer<RemoteControl> self(this);
    if (!co_await settled())
        co_return RemoteReply{1, {}, kGone};
    if (!_tunnel->signedIn())
        co_return failure(QStringLiteral("尚未登录，请先在 TorvelVPN 中登录"));
    QString nodeName;
    QString region;
    if (!nodeCode.isEmpty()) {
        const QVariantList nodes = _tunnel->nodes();
        bool found = false;
        for (const QVariant &node : nodes) {
            const QVariantMap fields = node.toMap();
            if (fields.value(QStringLiteral("code")).toString() == nodeCode) {
                nodeName = fields.value(QStringLiteral("name")).toString();
                region = fields.value(QStringLiteral("region")).toString();
                found = true;
                break;
            }
        }
        if (!found)
            co_return failure(nodes.isEmpty() ? QStringLiteral("节点列表尚未载入，请稍后再试")
                                              : QStringLiteral("没有编号为 %1 的节点").arg(nodeCode));
    }
    const bool sameNode = nodeCode.isEmpty() || _tunnel->nodeCode() == nodeCode;
    if (!(_tunnel->isConnected() && sameNode)) {
        if (nodeCode.isEmpty()) {
            co_await _tunnel->autoConnectAsync();
        } else {
            std::optional<QString> knownRegion;
            if (!region.isEmpty())
                knownRegion = region;
            co_await _tunnel->connectToNodeAsync(nodeCode, nodeName, knownRegion);
        }
        if (!co_await settledAfter(self))
            co_return RemoteReply{1, {}, kGone};
    }
    if (_tunnel->isConnected())
        co_return status();
    const QString reason = _tunnel->errorMessage();
    co_return status(1, reason.isEmpty() ? QStringLiteral("连接失败") : friendlyTunnelError(reason));
}

QCoro::Task<RemoteReply> RemoteControl::disconnectTunnel()
{
    QPointer<RemoteControl> self(this);
    if (!co_await settled())
        co_return RemoteReply{1, {}, kGone};
    if (_tunnel->isConnected()) {
        co_await _tunnel->disconnectAsync();
        if (!co_await settledAfter(self))
            co_return RemoteReply{1, {}, kGone};
    }
    if (_tunnel->isConnected())
        co_return status(1, QStringLiteral("断开失败"));
    co_return status();
}

QCoro::Task<RemoteReply> RemoteControl::changeMode(QString mode)
{
    QPointer<RemoteControl> self(this);
    if (!isMode(mode))
        co_return failure(QStringLiteral("路由模式只能是 smart、global 或 direct"));
    if (!co_await settled())
        co_return RemoteReply{1, {}, kGone};
    const bool wasConnected = _tunnel->isConnected();
    co_await _tunnel->setRoutingModeAsync(mode);
    if (!co_await settledAfter(self))
        co_return RemoteReply{1, {}, kGone};
    if (_tunnel->routingMode() != mode)
        co_return status(1, QStringLiteral("未能切换路由模式"));
    if (wasConnected && !_tunnel->isConnected()) {
        const QString reason = _tunnel->errorMessage();
        co_return status(1, reason.isEmpty() ? QStringLiteral("切换后重新连接失败") : friendlyTunnelError(reason));
    }
    co_return status();
}

RemoteReply RemoteControl::status(int exitCode, QString error) const
{
    if (!_tunnel)
        return {1, {}, kGone};
    return {exitCode, statusLine(statusFacts(*_tunnel)), std::move(error)};
}

RemoteReply RemoteControl::failure(QString error) const
{
    return status(1, std::move(error));
}

} // namespace torvel
