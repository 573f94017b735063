#include "features/welfare/welfare_targets.h"

#include "controls/external_link.h"
#include "services/screen_services.h"

#include <QHash>

namespace torvel {

namespace {

const QString kInternalScheme = QStringLiteral("app://");

} // namespace

WelfareTarget welfareTargetOf(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(kInternalScheme))
        return {WelfareTarget::internal, trimmed.mid(kInternalScheme.size())};
    return {WelfareTarget::external, trimmed};
}

void openWelfareUrl(const QString &target)
{
    const WelfareTarget wanted = welfareTargetOf(target);
    switch (wanted.kind) {
    case WelfareTarget::nothing:
        return;
    case WelfareTarget::internal:
        // Exact lookup: "Devices", "devices/" or "devices?from=x" are not pages of this client.
        if (const auto route = Navigator::promotionRoute(wanted.value))
            ScreenServices::instance()->navigator()->open(*route);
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
