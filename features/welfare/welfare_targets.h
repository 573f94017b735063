#pragma once

#include <QString>

namespace torvel {

// What a promotion target asks for after trimming.
struct WelfareTarget {
    enum Kind { nothing, internal, external };
    Kind kind = nothing;
    QString value;  // the route name or the web address

    bool operator==(const WelfareTarget &) const = default;
};
WelfareTarget welfareTargetOf(const QString &target);

// Follows an item's target: an internal address "app://" + route opens its page over the
// signed-in frame (a route no promotion may open does nothing), anything else goes to the
// browser without waiting. Blank targets do nothing.
void openWelfareUrl(const QString &target);

// The icon of an icon key: file names under assets/icons; unknown keys, "gift" included, give
// the gift card.
QString welfareIcon(const QString &key);

} // namespace torvel
