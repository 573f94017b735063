#include "features/welfare/welfare_routes.h"

#include <QQmlEngine>

#include "controls/external_link.h"

namespace torvel {

namespace {

const QString kInternalScheme = QStringLiteral("app://");

} // namespace

WelfareRouteTable::WelfareRouteTable(QObject *parent)
    : QObject(parent)
{
}

WelfareRouteTable *WelfareRouteTable::instance()
{
    static auto *table = new WelfareRouteTable;
    return table;
}

WelfareRouteTable *WelfareRouteTable::create(QQmlEngine *, QJSEngine *)
{
    auto *table = instance();
    QQmlEngine::setObjectOwnership(table, QQmlEngine::CppOwnership);
    return table;
}

void WelfareRouteTable::registerRoute(const QString &name, WelfareRoute route)
{
    _routes.insert(name, std::move(route));
}

WelfareRoute WelfareRouteTable::lookup(const QString &name) const
{
    return _routes.value(name);
}

void WelfareRouteTable::open(QObject *context, const QString &target) const
{
    openWelfareUrl(context, target);
}

QString WelfareRouteTable::icon(const QString &key) const
{
    return welfareIcon(key);
}

WelfareRouteTable &welfareInternalRoutes()
{
    return *WelfareRouteTable::instance();
}

WelfareTarget welfareTargetOf(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(kInternalScheme))
        return {WelfareTarget::internal, trimmed.mid(kInternalScheme.size())};
    return {WelfareTarget::external, trimmed};
}

void openWelfareUrl(QObject *context, const QString &target)
{
    const WelfareTarget wanted = welfareTargetOf(target);
    switch (wanted.kind) {
    case WelfareTarget::nothing:
        return;
    case WelfareTarget::internal:
        // Exact lookup: "Devices", "devices/" or "devices?from=x" are not pages of this client.
        if (const WelfareRoute route = welfareInternalRoutes().lookup(wanted.value))
            route(context);
        return;
    case WelfareTarget::external:
        followExternalLink(wanted.value);
        return;
    }
}

QString welfareIcon(const QString &key)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("wallet"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("tag"), QStringLiteral("local_offer")},
        {QStringLiteral("globe"), QStringLiteral("public")},
        {QStringLiteral("tv"), QStringLiteral("tv")},
        {QStringLiteral("build"), QStringLiteral("build")},
        {QStringLiteral("support"), QStringLiteral("support_agent")},
        {QStringLiteral("game"), QStringLiteral("sports_esports")},
        {QStringLiteral("doc"), QStringLiteral("description")},
        {QStringLiteral("store"), QStringLiteral("storefront")},
    };
    return icons.value(key, QStringLiteral("card_giftcard"));
}

} // namespace torvel
