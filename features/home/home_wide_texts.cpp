#include "features/home/home_wide_texts.h"

#include "features/status/tunnel_wording.h"

namespace torvel {

HomeWideTexts::HomeWideTexts(const HomeFacts *facts, QObject *parent)
    : PropertyPublisher(parent), _f(facts)
{
}

QString HomeWideTexts::wideSubtitle() const
{
    return _f->connected() ? QStringLiteral("流量已加密 · ") + protoLabel() : QStringLiteral("协议自动选择 · Reality 优先");
}

QString HomeWideTexts::chipText() const
{
    return _f->connected() ? QStringLiteral("已连接 · ") + home::_dur(_f->tunnel.connectedAt, _f->now())
                           : QStringLiteral("未连接");
}

QString HomeWideTexts::nodeBadge() const
{
    if (_f->tunnel.nodeRegion)
        return *_f->tunnel.nodeRegion;
    return home::_regionOf(_f->tunnel.nodeName.value_or(QString()));
}

QString HomeWideTexts::nodeTitle() const
{
    return _f->tunnel.nodeName ? *_f->tunnel.nodeName : QStringLiteral("未选择节点");
}

QString HomeWideTexts::nodeSubtitle() const
{
    if (_f->tunnel.nodeDescription && !_f->tunnel.nodeDescription->isEmpty())
        return *_f->tunnel.nodeDescription;
    return protoLabel();
}

QString HomeWideTexts::latencyText() const
{
    return _f->tunnel.latencyMs ? QString::number(*_f->tunnel.latencyMs) + QStringLiteral("ms") : QString();
}

bool HomeWideTexts::planExpired() const
{
    return !_f->session.hasProfile || subscriptionExpired(_f->session.expiresAt, _f->now());
}

QString HomeWideTexts::planText() const
{
    return planExpired() ? QStringLiteral("未订阅") : _f->session.planName;
}

QString HomeWideTexts::wideButtonLabel() const
{
    return _f->connected() ? QStringLiteral("断开连接") : QStringLiteral("开始连接");
}

QString HomeWideTexts::durationText() const
{
    return home::_dur(_f->connected() ? _f->tunnel.connectedAt : std::nullopt, _f->now());
}

QString HomeWideTexts::usedText() const
{
    return _f->session.hasProfile ? home::_bytes(_f->session.usedBytes) : QStringLiteral("—");
}

QString HomeWideTexts::remainingText() const
{
    if (!_f->session.hasProfile || _f->session.quotaBytes < 1)
        return QStringLiteral("不限量");
    return home::_bytes(_f->session.quotaBytes - _f->session.usedBytes);
}

QString HomeWideTexts::memberLine() const
{
    if (planExpired())
        return QStringLiteral("未购买套餐，购买后即可连接");
    const QString date = _f->session.expiresAt ? _f->session.expiresAt->toString(Qt::ISODate).left(10)
                                               : QStringLiteral("—");
    return _f->session.planName + QStringLiteral(" · 到期 ") + date;
}

QString HomeWideTexts::rateStatus() const
{
    return _f->connected() ? QStringLiteral("隧道运行中") : QStringLiteral("连接后显示实时速率");
}

QVariantList HomeWideTexts::rateSamples() const
{
    QVariantList out;
    for (std::int64_t s : _f->tunnel.rateSamples)
        out << QVariant::fromValue(double(s));
    return out;
}

QString HomeWideTexts::commonCount() const
{
    return QStringLiteral("共 ") + QString::number(_f->wideNodes.size()) + QStringLiteral(" 个");
}

QString HomeWideTexts::commonEmptyText() const
{
    return _f->wideError.value_or(QStringLiteral("暂无节点"));
}

QVariantList HomeWideTexts::commonNodes() const
{
    QVariantList out;
    for (std::size_t i = 0; i < _f->wideNodes.size() && i < 2; ++i) {
        const Json &n = _f->wideNodes[i];
        const QString code = home::jsonText(n, "code");
        const bool hasRegion = n.is_object() && n.contains("region") && n.at("region").is_string();
        out << QVariant::fromValue(CommonNodeRow{
            .badge = hasRegion ? home::jsonText(n, "region") : QStringLiteral("··"),
            .name = home::jsonText(n, "name"),
            .description = home::jsonText(n, "description"),
            .inUse = _f->tunnel.nodeCode && *_f->tunnel.nodeCode == code,
        });
    }
    return out;
}

} // namespace torvel
