#include "core/config/app_config.h"

namespace torvel {

namespace {

QString textOr(const Json &object, const char *key, const QString &fallback = {})
{
    return json::optText(object, key).value_or(fallback);
}

// Elements of `array` that are objects; anything that is not an array gives none.
std::vector<Json> objectsOf(const Json &array)
{
    std::vector<Json> out;
    if (!array.is_array())
        return out;
    for (const Json &element : array) {
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

const Json &memberOrNull(const Json &object, const char *key)
{
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QList<WelfareItem> welfareItems(const Json &array)
{
    QList<WelfareItem> out;
    for (const Json &element : objectsOf(array)) {
        WelfareItem item = WelfareItem::fromJson(element);
        if (item.usable())
            out.append(item);
    }
    return out;
}

template<typename T>
QVariantList variantList(const QList<T> &items)
{
    QVariantList out;
    for (const T &item : items)
        out.append(item.toVariantMap());
    return out;
}

// Runs a view for QML; a malformed section gives the empty form instead of an exception.
template<typename F>
auto orEmpty(F &&build) -> decltype(build())
{
    try {
        return build();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

WelfareItem WelfareItem::fromJson(const Json &object)
{
    WelfareItem item;
    item.title = textOr(object, "title");
    item.subtitle = textOr(object, "subtitle");
    item.image = textOr(object, "image");
    item.url = textOr(object, "url");
    item.badge = textOr(object, "badge");
    item.icon = textOr(object, "icon", QStringLiteral("gift"));
    return item;
}

QVariantMap WelfareItem::toVariantMap() const
{
    return {{QStringLiteral("title"), title},   {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("image"), image},   {QStringLiteral("url"), url},
            {QStringLiteral("badge"), badge},   {QStringLiteral("icon"), icon},
            {QStringLiteral("usable"), usable()}};
}

QVariantMap WelfareConfig::toVariantMap() const
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("banners"), variantList(banners)},
            {QStringLiteral("icons"), variantList(icons)},
            {QStringLiteral("links"), variantList(links)}};
}

QVariantMap PayChannel::toVariantMap() const
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}};
}

QList<PayChannel> PayConfig::defaultChannels()
{
    return {PayChannel{QStringLiteral("937"), QStringLiteral("支付宝")},
            PayChannel{QStringLiteral("942"), QStringLiteral("微信支付")}};
}

QVariantList PayConfig::toVariantList() const
{
    return variantList(channels);
}

QVariantMap ReferralConfig::toVariantMap() const
{
    return {{QStringLiteral("firstOrderRate"), firstOrderRate},
            {QStringLiteral("renewRate"), renewRate},
            {QStringLiteral("settleDay"), settleDay},
            {QStringLiteral("minWithdrawCents"), minWithdrawCents},
            {QStringLiteral("rewardHours"), rewardHours}};
}

QVariantMap AdItem::toVariantMap() const
{
    QVariantMap map{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}};
    if (subtitle)
        map.insert(QStringLiteral("subtitle"), *subtitle);
    if (bgColor)
        map.insert(QStringLiteral("bgColor"), *bgColor);
    return map;
}

QVariantMap AdSlot::toVariantMap() const
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("renderer"), renderer},
            {QStringLiteral("visible"), visible()},
            {QStringLiteral("items"), variantList(items)}};
}

AppConfig AppConfig::fromJson(const Json &object)
{
    if (!object.is_object())
        throw JsonFormatError(QStringLiteral("configuration document is not an object"));
    AppConfig config;
    config._version = json::optInt(object, "version").value_or(0);
    config._updatedAt = textOr(object, "updated_at");
    config._ttlSeconds = json::optInt(object, "ttl_seconds").value_or(300);
    config._sections = json::optObject(object, "sections").value_or(Json::object());
    return config;
}

AppConfig AppConfig::fromJsonString(const QString &text)
{
    return fromJson(json::parse(text.toUtf8()));
}

Json AppConfig::toJson() const
{
    Json out = Json::object();
    out["version"] = _version;
    out["updated_at"] = _updatedAt.toStdString();
    out["ttl_seconds"] = _ttlSeconds;
    out["sections"] = _sections;
    return out;
}

Json AppConfig::section(const char *name) const
{
    return json::optObject(_sections, name).value_or(Json::object());
}

WelfareConfig AppConfig::welfare() const
{
    const Json s = section("welfare");
    WelfareConfig view;
    view.enabled = json::optBool(s, "enabled").value_or(false);
    const QString title = textOr(s, "title").trimmed();
    if (!title.isEmpty())
        view.title = title;
    view.subtitle = textOr(s, "subtitle");
    view.banners = welfareItems(memberOrNull(s, "banners"));
    view.icons = welfareItems(memberOrNull(s, "icons"));
    view.links = welfareItems(memberOrNull(s, "links"));
    return view;
}

PayConfig AppConfig::pay() const
{
    const Json s = section("pay");
    PayConfig view;
    for (const Json &element : objectsOf(memberOrNull(s, "channels"))) {
        PayChannel channel{textOr(element, "code"), textOr(element, "name")};
        if (!channel.code.isEmpty())
            view.channels.append(channel);
    }
    if (view.channels.isEmpty())
        view.channels = PayConfig::defaultChannels();
    return view;
}

ReferralConfig AppConfig::referral() const
{
    const Json s = section("referral");
    ReferralConfig view;
    view.firstOrderRate = json::optInt(s, "first_order_rate").value_or(view.firstOrderRate);
    view.renewRate = json::optInt(s, "renew_rate").value_or(view.renewRate);
    view.settleDay = json::optInt(s, "settle_day").value_or(view.settleDay);
    view.minWithdrawCents = json::optInt(s, "min_withdraw_cents").value_or(view.minWithdrawCents);
    view.rewardHours = json::optInt(s, "reward_hours").value_or(view.rewardHours);
    return view;
}

QVariantMap AppConfig::texts() const
{
    return json::toVariant(section("texts")).toMap();
}

QString AppConfig::adDisclosureLabel() const
{
    return textOr(section("texts"), "ad_disclosure_label", QStringLiteral("广告"));
}

QString AppConfig::announcement() const
{
    return textOr(section("texts"), "announcement");
}

QString AppConfig::termsUrl() const
{
    return textOr(section("texts"), "terms_url");
}

QString AppConfig::privacyUrl() const
{
    return textOr(section("texts"), "privacy_url");
}

AdSlot AppConfig::adSlot() const
{
    AdSlot view;
    const Json &ads = memberOrNull(_sections, "ads");
    if (!ads.is_object())
        return view;
    const Json &slot = memberOrNull(ads, "home_banner");
    if (!slot.is_object())
        return view;
    view.enabled = json::optBool(slot, "enabled").value_or(false);
    view.renderer = textOr(slot, "renderer", view.renderer);
    const Json &items = memberOrNull(slot, "items");
    if (!items.is_null() && !items.is_array())
        throw JsonFormatError(QStringLiteral("member 'items' is not an array"));
    for (const Json &element : objectsOf(items)) {
        AdItem item;
        item.title = textOr(element, "title");
        item.subtitle = json::optText(element, "subtitle");
        item.bgColor = json::optText(element, "bg_color");
        item.url = textOr(json::optObject(element, "landing").value_or(Json::object()), "url");
        view.items.append(item);
    }
    return view;
}

std::vector<Json> AppConfig::plans() const
{
    return objectsOf(memberOrNull(_sections, "plans"));
}

QVariantMap AppConfig::welfareMap() const
{
    return orEmpty([this] { return welfare().toVariantMap(); });
}

QVariantList AppConfig::payChannelsList() const
{
    return orEmpty([this] { return pay().toVariantList(); });
}

QVariantMap AppConfig::referralMap() const
{
    return orEmpty([this] { return referral().toVariantMap(); });
}

QVariantMap AppConfig::textsMap() const
{
    return orEmpty([this] { return texts(); });
}

QString AppConfig::adDisclosureLabelText() const
{
    return orEmpty([this] { return adDisclosureLabel(); });
}

QString AppConfig::announcementText() const
{
    return orEmpty([this] { return announcement(); });
}

QVariantMap AppConfig::adSlotMap() const
{
    return orEmpty([this] { return adSlot().toVariantMap(); });
}

QVariantList AppConfig::plansList() const
{
    QVariantList out;
    for (const Json &plan : plans())
        out.append(json::toVariant(plan));
    return out;
}

AppConfig builtinConfig()
{
    Json document = Json::object();
    document["version"] = 0;
    document["updated_at"] = "";
    document["ttl_seconds"] = 300;
    Json sections = Json::object();
    sections["app"] = Json{{"name", "TorvelVPN"}};
    Json plan = Json::object();
    plan["code"] = "monthly";
    plan["name"] = "月卡";
    plan["price_cents"] = 2500;
    plan["currency"] = "CNY";
    plan["unit"] = "月";
    plan["duration_days"] = 30;
    plan["device_limit"] = 5;
    plan["perks"] = Json::array({"不限速不限量", "5 台设备同时在线"});
    sections["plans"] = Json::array({plan});
    sections["entry"] = Json{{"show_invite", true}};
    Json referral = Json::object();
    referral["enabled"] = true;
    referral["first_order_rate"] = 20;
    referral["renew_rate"] = 10;
    referral["settle_day"] = 12;
    referral["min_withdraw_cents"] = 10000;
    sections["referral"] = referral;
    Json texts = Json::object();
    texts["ad_disclosure_label"] = "广告";
    texts["empty_nodes_title"] = "还没有可用节点";
    sections["texts"] = texts;
    sections["ads"] = Json::object();
    document["sections"] = sections;
    return AppConfig::fromJson(document);
}

} // namespace torvel
