#include "features/home/home_busy_texts.h"

#include <algorithm>

namespace torvel {

namespace {

struct StepLabels {
    const char *connecting;
    const char *disconnecting;
};
constexpr StepLabels kSteps[] = {
    {"分配线路", "释放线路"},
    {"建立加密隧道", "停止加密隧道"},
    {"校验出口", "清理本地状态"},
};

struct LogLine {
    const char *time;
    const char *connecting;
    const char *disconnecting;
};
constexpr LogLine kLog[] = {
    {"00:00", "已获取节点配置", "开始释放线路"},
    {"00:01", "内核启动，接管全局流量", "已停止加密隧道"},
    {"00:02", "正在与节点握手", "清理本地状态"},
    {"—", "等待出口校验…", "等待完成…"},
};

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

HomeBusyTexts::HomeBusyTexts(const HomeFacts *facts, QObject *parent)
    : PropertyPublisher(parent), _f(facts)
{
}

std::int64_t HomeBusyTexts::elapsedMs() const
{
    // Counted only while a step runs: at rest these texts do not follow the clock.
    const std::optional<QDateTime> &start = _f->tunnel.stepStartedAt;
    if (!_f->busy() || !start)
        return 0;
    return std::max<std::int64_t>(0, start->msecsTo(_f->now()));
}

QString HomeBusyTexts::nodeNameOr(const QString &fallback) const
{
    if (_f->tunnel.lastNodeName)
        return *_f->tunnel.lastNodeName;
    return _f->tunnel.nodeName.value_or(fallback);
}

QString HomeBusyTexts::busyTitle() const
{
    return busyConnecting() ? QStringLiteral("正在连接") : QStringLiteral("正在断开");
}

QString HomeBusyTexts::busyPill() const
{
    if (!busyConnecting())
        return QStringLiteral("正在断开连接…");
    const QString name = nodeNameOr(QString());
    return name.isEmpty() ? QStringLiteral("正在连接…") : QStringLiteral("正在连接 ") + name + QStringLiteral("…");
}

qreal HomeBusyTexts::busyProgress() const
{
    return std::clamp(double(elapsedMs()) / 3000.0, 0.0, 1.0);
}

QString HomeBusyTexts::busyElapsed() const
{
    return QStringLiteral("已用时 ") + QString::number(double(elapsedMs()) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
}

BusyStepRow HomeBusyTexts::stepRow(int n, bool done, bool finished) const
{
    const StepLabels &labels = kSteps[n - 1];
    return {
        .label = u(busyConnecting() ? labels.connecting : labels.disconnecting),
        .done = done,
        .index = n - 1,
        .finished = finished,
        .word = finished ? QStringLiteral("完成") : QStringLiteral("进行中"),
    };
}

QVariantList HomeBusyTexts::busySteps() const
{
    const int step = _f->tunnel.step;
    QVariantList out;
    for (int n = 1; n <= 3; ++n)
        out << QVariant::fromValue(stepRow(n, step > n || step == 3, step >= n));
    return out;
}

QVariantList HomeBusyTexts::busyDesktopSteps() const
{
    // The wide busy view draws fixed rows: the first is done, the others are in progress.
    QVariantList out;
    for (int n = 1; n <= 3; ++n)
        out << QVariant::fromValue(stepRow(n, n == 1, n == 1));
    return out;
}

QString HomeBusyTexts::busyButton() const
{
    return busyConnecting() ? QStringLiteral("取消连接") : QStringLiteral("正在断开…");
}

QString HomeBusyTexts::busySubtitle() const
{
    return busyConnecting() ? QStringLiteral("正在协商密钥 · 协议 ") + home::_protoLabel(_f->tunnel.protocol)
                            : QStringLiteral("正在释放资源");
}

QString HomeBusyTexts::busyNodeRegion() const
{
    return _f->tunnel.nodeRegion.value_or(QStringLiteral("HK"));
}

QString HomeBusyTexts::busyNodeName() const
{
    return nodeNameOr(QStringLiteral("—"));
}

QVariantList HomeBusyTexts::busyLog() const
{
    QVariantList out;
    for (const LogLine &l : kLog) {
        out << QVariant::fromValue(BusyLogLine{.time = u(l.time), .text = u(busyConnecting() ? l.connecting : l.disconnecting)});
    }
    return out;
}

} // namespace torvel
