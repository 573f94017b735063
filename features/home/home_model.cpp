#include "features/home/home_model.h"

#include "core/ui/flags.h"
#include "features/status/routing_modes.h"
#include "features/status/tunnel_wording.h"

namespace torvel {

using home::TunnelState;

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

HomeModel::HomeModel(QObject *parent)
    : QObject(parent)
{
    _ticker.setInterval(_tickerPeriod);
    _busyTicker.setInterval(100);
    connect(&_ticker, &QTimer::timeout, this, &HomeModel::_tick);
    connect(&_busyTicker, &QTimer::timeout, this, &HomeModel::changed);
}

void HomeModel::setTimings(Timings t)
{
    _tickerPeriod = int(t.ticker.count());
    _ticker.setInterval(_tickerPeriod);
    _busyTicker.setInterval(int(t.busyTicker.count()));
}

void HomeModel::setServices(ConnectionServices *services)
{
    if (!followServices(this, _services, services, &HomeModel::refresh))
        return;
    emit servicesChanged();
    refresh();
}

void HomeModel::setWindowWidth(qreal w)
{
    if (qFuzzyCompare(_width, w))
        return;
    _width = w;
    refresh();
}

void HomeModel::setWindowHeight(qreal h)
{
    if (qFuzzyCompare(_height, h))
        return;
    _height = h;
    refresh();
}

void HomeModel::refresh()
{
    if (_services) {
        _t = _services->tunnel();
        _s = _services->session();
    }
    // The tickers only refresh texts: none runs while the window is off screen, and showing it
    // again rebuilds at once from the start times.
    const bool onScreen = !_services || _services->windowShown();
    _ensureTicker(onScreen && connected());
    _ensureTicker(onScreen && (connected() || busy()));
    // Connected, a rate sample rebuilds the screen every second: the ticker only fills in when
    // none has come for a little longer than that, so the screen is not rebuilt twice a second.
    if (connected() && _ticker.isActive())
        _ticker.start(_tickerPeriod + _tickerPeriod / 4);
    if (onScreen && busy()) {
        if (!_busyTicker.isActive())
            _busyTicker.start();
    } else {
        _busyTicker.stop();
    }
    // The wide layout asks for its node list once in its life; one that appears anew asks again.
    if (presentation() != QLatin1String("wide"))
        _wideRequested = false;
    else if (!_wideRequested && _services)
        loadWideNodes();
    emit changed();
}

void HomeModel::_ensureTicker(bool on)
{
    if (on && !_ticker.isActive())
        _ticker.start(_tickerPeriod);
    else if (!on)
        _ticker.stop();
}

void HomeModel::_tick()
{
    _ticker.setInterval(_tickerPeriod);
    emit changed();
}

void HomeModel::loadWideNodes()
{
    _wideNodes.clear();
    _wideError.reset();
    _wideRequested = true;
    QPointer<ConnectionServices> svc(_services);
    if (!svc)
        return;
    [](QPointer<HomeModel> self, QPointer<ConnectionServices> svc) -> QCoro::Task<void> {
        try {
            std::vector<Json> nodes = co_await svc->listNodes();
            if (!self)
                co_return;
            self->_wideNodes = std::move(nodes);
            self->_wideError.reset();
        } catch (...) {
            if (!self || !svc)
                co_return;
            self->_wideError = svc->userMessage(std::current_exception());
        }
        emit self->changed();
    }(QPointer<HomeModel>(this), svc);
}

QString HomeModel::presentation() const
{
    if (busy())
        return QStringLiteral("busy");
    return _width >= 900 ? QStringLiteral("wide") : QStringLiteral("narrow");
}

bool HomeModel::showExpired() const
{
    return _s.hasProfile && subscriptionExpired(_s.expiresAt, _clock());
}

QString HomeModel::pillText() const
{
    switch (_t.state) {
    case TunnelState::idle:
        return QStringLiteral("未连接");
    case TunnelState::connecting:
        return QStringLiteral("连接中…");
    case TunnelState::connected:
        return QStringLiteral("已连接 · ") + home::_durationText(_t.connectedAt, _clock());
    case TunnelState::disconnecting:
        return QStringLiteral("断开中…");
    case TunnelState::failed:
        return _t.errorMessage ? friendlyTunnelError(*_t.errorMessage) : QStringLiteral("连接失败");
    }
    return {};
}

QString HomeModel::pillTone() const
{
    if (connected())
        return QStringLiteral("success");
    if (busy())
        return QStringLiteral("accent");
    return QStringLiteral("muted");
}

QString HomeModel::dialTitle() const
{
    if (connected())
        return QStringLiteral("已连接");
    if (busy())
        return QStringLiteral("处理中…");
    return QStringLiteral("点击连接");
}

QString HomeModel::dialLine() const
{
    if (connected())
        return QStringLiteral("节点：") + home::proxyNameOf(_t);
    return home::dialRestLine(_t, compactDial());
}

bool HomeModel::showSubscribe() const
{
    return failed() && home::_needsSubscription(_t.errorMessage);
}

bool HomeModel::showFailure() const
{
    return failed() && !home::_needsSubscription(_t.errorMessage);
}

QString HomeModel::failureMessage() const
{
    // The home words the message and the card words it again, as both are shown by the card.
    const QString worded = friendlyTunnelError(_t.errorMessage.value_or(QStringLiteral("未知错误")));
    return friendlyTunnelError(worded);
}

QString HomeModel::bottomLabel() const
{
    return connected() ? QStringLiteral("断开连接") : QStringLiteral("开始连接");
}

QString HomeModel::bottomCaption() const
{
    return connected() ? QStringLiteral("流量已加密，可安全使用") : QStringLiteral("连接后自动开启全局加密");
}

QString HomeModel::wideSubtitle() const
{
    return connected() ? QStringLiteral("流量已加密 · ") + protoLabel() : QStringLiteral("协议自动选择 · Reality 优先");
}

QString HomeModel::chipText() const
{
    return connected() ? QStringLiteral("已连接 · ") + home::_dur(_t.connectedAt, _clock()) : QStringLiteral("未连接");
}

QString HomeModel::nodeBadge() const
{
    if (_t.nodeRegion)
        return *_t.nodeRegion;
    return home::_regionOf(_t.nodeName.value_or(QString()));
}

QString HomeModel::nodeTitle() const
{
    return _t.nodeName ? *_t.nodeName : QStringLiteral("未选择节点");
}

QString HomeModel::nodeSubtitle() const
{
    if (_t.nodeDescription && !_t.nodeDescription->isEmpty())
        return *_t.nodeDescription;
    return protoLabel();
}

QString HomeModel::latencyText() const
{
    return _t.latencyMs ? QString::number(*_t.latencyMs) + QStringLiteral("ms") : QString();
}

bool HomeModel::planExpired() const
{
    return !_s.hasProfile || subscriptionExpired(_s.expiresAt, _clock());
}

QString HomeModel::planText() const
{
    return planExpired() ? QStringLiteral("未订阅") : _s.planName;
}

QString HomeModel::durationText() const
{
    return home::_dur(connected() ? _t.connectedAt : std::nullopt, _clock());
}

QString HomeModel::usedText() const
{
    return _s.hasProfile ? home::_bytes(_s.usedBytes) : QStringLiteral("—");
}

QString HomeModel::remainingText() const
{
    if (!_s.hasProfile || _s.quotaBytes < 1)
        return QStringLiteral("不限量");
    return home::_bytes(_s.quotaBytes - _s.usedBytes);
}

QString HomeModel::memberLine() const
{
    if (planExpired())
        return QStringLiteral("未购买套餐，购买后即可连接");
    const QString date = _s.expiresAt ? _s.expiresAt->toString(Qt::ISODate).left(10) : QStringLiteral("—");
    return _s.planName + QStringLiteral(" · 到期 ") + date;
}

QString HomeModel::rateStatus() const
{
    return connected() ? QStringLiteral("隧道运行中") : QStringLiteral("连接后显示实时速率");
}

QVariantList HomeModel::rateSamples() const
{
    QVariantList out;
    for (std::int64_t s : _t.rateSamples)
        out << QVariant::fromValue(double(s));
    return out;
}

QString HomeModel::commonCount() const
{
    return QStringLiteral("共 ") + QString::number(_wideNodes.size()) + QStringLiteral(" 个");
}

QString HomeModel::commonEmptyText() const
{
    return _wideError.value_or(QStringLiteral("暂无节点"));
}

QVariantList HomeModel::commonNodes() const
{
    QVariantList out;
    for (std::size_t i = 0; i < _wideNodes.size() && i < 2; ++i) {
        const Json &n = _wideNodes[i];
        const QString code = home::jsonText(n, "code");
        const QString region = home::jsonText(n, "region");
        QVariantMap row;
        const bool hasRegion = n.is_object() && n.contains("region") && n.at("region").is_string();
        row["badge"] = hasRegion ? region : QStringLiteral("··");
        row["name"] = home::jsonText(n, "name");
        row["description"] = home::jsonText(n, "description");
        row["inUse"] = _t.nodeCode && *_t.nodeCode == code;
        out << row;
    }
    return out;
}

std::int64_t HomeModel::busyElapsedMs() const
{
    const QDateTime now = _clock();
    return _t.stepStartedAt ? std::max<std::int64_t>(0, _t.stepStartedAt->msecsTo(now)) : 0;
}

QString HomeModel::busyName() const
{
    if (_t.lastNodeName)
        return *_t.lastNodeName;
    return _t.nodeName.value_or(QString());
}

QString HomeModel::busyTitle() const
{
    return busyConnecting() ? QStringLiteral("正在连接") : QStringLiteral("正在断开");
}

QString HomeModel::busyPill() const
{
    if (!busyConnecting())
        return QStringLiteral("正在断开连接…");
    const QString name = busyName();
    return name.isEmpty() ? QStringLiteral("正在连接…") : QStringLiteral("正在连接 ") + name + QStringLiteral("…");
}

qreal HomeModel::busyProgress() const
{
    return std::clamp(double(busyElapsedMs()) / 3000.0, 0.0, 1.0);
}

QString HomeModel::busyElapsed() const
{
    return QStringLiteral("已用时 ") + QString::number(double(busyElapsedMs()) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
}

QVariantList HomeModel::busySteps() const
{
    QVariantList out;
    for (int n = 1; n <= 3; ++n) {
        QVariantMap row;
        row["label"] = u(busyConnecting() ? kSteps[n - 1].connecting : kSteps[n - 1].disconnecting);
        row["done"] = _t.step > n || _t.step == 3;
        row["index"] = n - 1;
        row["finished"] = _t.step >= n;
        row["word"] = _t.step >= n ? QStringLiteral("完成") : QStringLiteral("进行中");
        out << row;
    }
    return out;
}

QVariantList HomeModel::busyDesktopSteps() const
{
    // The wide busy view draws fixed rows: the first is done, the others are in progress.
    QVariantList out;
    for (int n = 1; n <= 3; ++n) {
        QVariantMap row;
        row["label"] = u(busyConnecting() ? kSteps[n - 1].connecting : kSteps[n - 1].disconnecting);
        row["done"] = n == 1;
        row["index"] = n - 1;
        row["finished"] = n == 1;
        row["word"] = n == 1 ? QStringLiteral("完成") : QStringLiteral("进行中");
        out << row;
    }
    return out;
}

QString HomeModel::busyButton() const
{
    return busyConnecting() ? QStringLiteral("取消连接") : QStringLiteral("正在断开…");
}

QString HomeModel::busySubtitle() const
{
    return busyConnecting() ? QStringLiteral("正在协商密钥 · 协议 ") + protoLabel() : QStringLiteral("正在释放资源");
}

QString HomeModel::busyNodeRegion() const
{
    return _t.nodeRegion.value_or(QStringLiteral("HK"));
}

QString HomeModel::busyNodeName() const
{
    if (_t.lastNodeName)
        return *_t.lastNodeName;
    return _t.nodeName.value_or(QStringLiteral("—"));
}

QVariantList HomeModel::busyLog() const
{
    QVariantList out;
    for (const LogLine &l : kLog) {
        QVariantMap row;
        row["time"] = u(l.time);
        row["text"] = u(busyConnecting() ? l.connecting : l.disconnecting);
        out << row;
    }
    return out;
}

QVariantList HomeModel::routingOptions() const
{
    return routingModeRows(_t.routingMode);
}

void HomeModel::primaryAction()
{
    if (!_services || busy())
        return;
    if (connected())
        _services->disconnectTunnel();
    else
        _services->autoConnect();
}

void HomeModel::retry()
{
    if (_services)
        _services->connectWith(_t.protocol);
}

void HomeModel::wideAction()
{
    if (!_services)
        return;
    if (connected())
        _services->disconnectTunnel();
    else
        _services->connectWith(_t.protocol);
}

void HomeModel::cancelConnecting()
{
    if (_services)
        _services->disconnectTunnel();
}

void HomeModel::pickRoutingMode(const QString &mode)
{
    if (_services)
        _services->setRoutingMode(mode);
}

} // namespace torvel
