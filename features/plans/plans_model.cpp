#include "features/plans/plans_model.h"

#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/platform/open_url.h"
#include "core/session/session_controller.h"
#include "core/ui/follow.h"
#include "features/account/account_format.h"
#include "features/plans/commerce_format.h"
#include "services/screen_services.h"

#include <QUrl>

#include <QCoroTimer>

#include <stdexcept>

namespace torvel {

namespace {

const QString kNoCashier = QStringLiteral("支付网关未返回收银台地址");

// The service created the order but gave no payment page to open.
class NoCashierError : public std::runtime_error {
public:
    NoCashierError() : std::runtime_error(kNoCashier.toStdString()) {}
};

QString memberText(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : commerce::textForm(*it);
}

} // namespace

PlansModel::PlansModel(QObject *parent) : QObject(parent)
{
    _openUrl = [](QString url) { return openExternalUrl(std::move(url)); };
    _confirm = [this](ConfirmOptions options) { return showTorvelConfirm(_context ? _context.data() : this, std::move(options)); };
    setConfig(ScreenServices::instance()->config());
    setSession(ScreenServices::instance()->session());
}

void PlansModel::setConfig(ConfigRepository *config)
{
    if (follow(_config, config, _configConnection, this, &PlansModel::changed))
        emit changed();
}

void PlansModel::setSession(SessionController *session)
{
    if (_session == session)
        return;
    _session = session;
    emit changed();
}

AppConfig PlansModel::currentConfig() const
{
    if (_preview)
        return *_preview;
    return _config ? _config->config() : AppConfig();
}

void PlansModel::previewConfig(const QVariantMap &document)
{
    try {
        _preview = AppConfig::fromJson(commerce::jsonFromVariant(document));
    } catch (...) {
        _preview = AppConfig();
    }
    emit changed();
}

std::vector<Json> PlansModel::planList() const
{
    return currentConfig().plans();
}

int PlansModel::selectedIndex() const
{
    // A configuration refresh may have shortened the list under the selection.
    if (_selected >= int(planList().size()))
        _selected = 0;
    return _selected;
}

PlanRow PlansModel::planRow(const std::vector<Json> &plans, int index, int selectedIndex)
{
    const Json &plan = plans.at(std::size_t(index));
    const qint64 price = commerce::intOf(plan, "price_cents", 0);
    const qint64 days = commerce::intOf(plan, "duration_days", 0);
    const bool selected = index == selectedIndex;
    QString code;
    if (plan.contains("code"))
        code = commerce::textForm(plan["code"]);
    return {
        .code = code,
        .name = commerce::textOf(plan, "name"),
        .priceCents = price,
        .money = commerce::money(price),
        .moneyCompact = commerce::moneyCompact(price),
        .yuan = QString::number(price / 100),
        .unit = commerce::unitWord(days),
        .subtitle = commerce::planSubtitle(plan),
        .perks = commerce::compactPerks(plan),
        .desktopPerks = commerce::defaultPerks(),
        .badge = commerce::badgeOf(index, plans).value_or(QString()),
        .desktopBadge = commerce::desktopBadge(days, selected).value_or(QString()),
        .selected = selected,
        .durationText = QStringLiteral("%1 天").arg(days),
    };
}

QVariantList PlansModel::plans() const
{
    const std::vector<Json> list = planList();
    const int selected = selectedIndex();
    QVariantList out;
    for (int i = 0; i < int(list.size()); ++i)
        out.append(QVariant::fromValue(planRow(list, i, selected)));
    return out;
}

PlanRow PlansModel::selectedPlan() const
{
    const std::vector<Json> list = planList();
    if (list.empty())
        return {};
    return planRow(list, selectedIndex(), selectedIndex());
}

QList<PayChannel> PlansModel::channelList() const
{
    try {
        return currentConfig().pay().channels;
    } catch (...) {
        return PayConfig::defaultChannels();  // a malformed pay section offers the defaults
    }
}

QString PlansModel::channelCode() const
{
    const QList<PayChannel> list = channelList();
    if (!_channel.isEmpty()) {
        for (const PayChannel &channel : list)
            if (channel.code == _channel)
                return _channel;
    }
    return list.isEmpty() ? QString() : list.first().code;
}

QVariantList PlansModel::periods() const
{
    const QStringList labels{QStringLiteral("月付"), QStringLiteral("季付"), QStringLiteral("年付")};
    QVariantList out;
    for (int i = 0; i < labels.size(); ++i)
        out.append(QVariant::fromValue(PeriodChip{.label = labels[i], .selected = _period == i + 1}));
    return out;
}

QVariantList PlansModel::channels() const
{
    const QString current = channelCode();
    QVariantList out;
    for (const PayChannel &channel : channelList()) {
        out.append(QVariant::fromValue(PayChannelOption{
            .code = channel.code,
            .name = channel.name,
            // A chat bubble for the messenger's wallet, a wallet for everything else.
            .icon = channel.code == QLatin1String("942") ? QStringLiteral("chat") : QStringLiteral("account_balance_wallet"),
            .selected = channel.code == current,
        }));
    }
    return out;
}

QString PlansModel::buyText() const
{
    if (_busy)
        return QStringLiteral("正在创建订单…");
    return QStringLiteral("立即开通 ") + (hasPlans() ? selectedPlan().money : commerce::money(0));
}

QString PlansModel::successMessage(const QString &planName, const std::optional<QDateTime> &expiry, bool hasProfile)
{
    const QString plan = hasProfile ? planName : QStringLiteral("会员");
    // Without an expiry date its clause is left out with its comma (no "，，" in the sentence).
    const QString until = expiry ? QStringLiteral("，会员有效期至 ") + account::dateText(*expiry) : QString();
    return QStringLiteral("开通的是") + plan + until + QStringLiteral("，现在就可以连接使用了。");
}

void PlansModel::selectPlan(int index)
{
    if (index < 0 || index >= int(planList().size()) || index == _selected)
        return;
    _selected = index;
    emit changed();
}

void PlansModel::selectChannel(const QString &code)
{
    _channel = code;
    emit changed();
}

void PlansModel::selectPeriod(int period)
{
    if (period < 1 || period > 3 || period == _period)
        return;
    _period = period;
    emit changed();
}

void PlansModel::purchase(QObject *context)
{
    if (_busy)
        return;
    if (!hasPlans())
        return;
    const PlanRow plan = selectedPlan();
    _context = context;
    _purchase(plan.code, plan.money);
}

void PlansModel::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit changed();
}

QCoro::Task<void> PlansModel::_purchase(QString planCode, QString priceLabel)
{
    QPointer<PlansModel> self(this);
    setBusy(true);
    QPointer<SessionController> session = _session;
    const OpenUrlHook openUrl = _openUrl;
    QString orderNo;
    std::exception_ptr failure;
    try {
        ApiClient *api = session ? session->api() : nullptr;
        if (!api)
            throw std::logic_error("Bad state: no session");
        Json body = Json::object();
        body["plan_code"] = json::fromQString(planCode);
        const QString channel = _channelForOrder();
        if (!channel.isEmpty())
            body["channel"] = json::fromQString(channel);
        const Json answer = co_await api->post(QStringLiteral("/v1/orders"), body);
        const QString payUrl = memberText(answer, "pay_url");
        orderNo = memberText(answer, "order_no");
        if (payUrl.isEmpty() || orderNo.isEmpty())
            throw NoCashierError();
        co_await openUrl(payUrl);  // whether a browser came up cannot be known; polling tells
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const NoCashierError &) {
            message = kNoCashier;
        } catch (...) {
            message = userMessage(failure);
        }
        emit notice(message);
        setBusy(false);
        emit purchaseFinished();
        co_return;
    }
    emit notice(QStringLiteral("已打开支付页面（") + priceLabel + QStringLiteral("），完成支付后会自动开通"));
    co_await _pollUntilPaid(orderNo);
}

QCoro::Task<void> PlansModel::_pollUntilPaid(QString orderNo)
{
    QPointer<PlansModel> self(this);
    QPointer<SessionController> session = _session;
    const auto interval = _pollInterval;
    const int limit = _pollLimit;
    const QString path = QStringLiteral("/v1/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(orderNo));
    for (int poll = 0; poll < limit; ++poll) {
        co_await QCoro::sleepFor(interval);
        if (!self)
            co_return;  // the page was closed; the order stays open at the service
        bool paid = false;
        try {
            ApiClient *api = session ? session->api() : nullptr;
            if (api) {
                const Json order = co_await api->get(path);
                const auto it = order.is_object() ? order.find("status") : order.end();
                paid = order.is_object() && it != order.end() && it->is_number() && json::toInt(*it) == 2;
            }
        } catch (...) {
            // A failed poll is only a missed look; the next one follows.
        }
        if (!self)
            co_return;
        if (!paid)
            continue;
        if (session)
            co_await session->loadProfile();
        if (!self)
            co_return;
        setBusy(false);
        const bool hasProfile = session && session->profile().has_value();
        const Profile profile = hasProfile ? *session->profile() : Profile();
        ConfirmOptions options;
        options.title = QStringLiteral("支付成功");
        options.message = successMessage(profile.planName, profile.expiresAt, hasProfile);
        options.icon = QStringLiteral("check_circle");
        options.confirmText = QStringLiteral("开始使用");
        options.cancelText = QStringLiteral("关闭");
        const ConfirmHook confirm = _confirm;
        co_await confirm(options);
        if (!self)
            co_return;
        setBusy(false);
        emit purchaseFinished();
        co_return;
    }
    if (!self)
        co_return;
    setBusy(false);  // about five minutes without payment: end quietly
    emit purchaseFinished();
}

} // namespace torvel
