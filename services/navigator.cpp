#include "services/navigator.h"

namespace torvel {

namespace {

struct RouteName {
    Navigator::Route route;
    QLatin1StringView name;
};

// The pages a promotion's "app://" target may open, by the name it gives.
constexpr RouteName kPromotionRoutes[] = {
    {Navigator::Invite, QLatin1StringView("invite")},
    {Navigator::Support, QLatin1StringView("support")},
    {Navigator::Devices, QLatin1StringView("devices")},
    {Navigator::Plans, QLatin1StringView("plans")},
};

} // namespace

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

void Navigator::open(Route route)
{
    emit openRequested(route);
}

void Navigator::back()
{
    emit backRequested();
}

std::optional<Navigator::Route> Navigator::promotionRoute(const QString &name)
{
    for (const RouteName &entry : kPromotionRoutes) {
        if (name == entry.name)
            return entry.route;
    }
    return std::nullopt;
}

void Navigator::setDepth(int depth)
{
    if (depth == _depth)
        return;
    _depth = depth;
    emit depthChanged();
}

} // namespace torvel
