#include "features/status/routing_modes.h"

namespace torvel {

namespace {

// In the order the pickers show them: identifier, title and the line under the title.
struct RoutingMode {
    const char16_t *id;
    const char16_t *title;
    const char16_t *description;
};

constexpr RoutingMode kRoutingModes[] = {
    {u"smart", u"智能分流", u"国内网站直连，国外走代理（推荐）"},
    {u"global", u"全局代理", u"所有流量都经过代理"},
    {u"direct", u"全局直连", u"不走代理，仅用于排查问题"},
};

} // namespace

QString routingModeTitle(const QString &mode)
{
    for (const RoutingMode &m : kRoutingModes) {
        if (mode == QStringView(m.id))
            return QString::fromUtf16(m.title);
    }
    return QString::fromUtf16(kRoutingModes[0].title);
}

QVariantList routingModeRows(const QString &currentMode)
{
    QVariantList rows;
    for (const RoutingMode &m : kRoutingModes) {
        const QString id = QString::fromUtf16(m.id);
        rows.append(QVariant::fromValue(RoutingOption{
            .id = id,
            .title = QString::fromUtf16(m.title),
            .description = QString::fromUtf16(m.description),
            .selected = id == currentMode,
        }));
    }
    return rows;
}

} // namespace torvel
