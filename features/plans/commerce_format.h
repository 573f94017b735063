#pragma once

#include "core/config/json_fields.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Wording and rules of the plans screen, shared with the orders screen (money) and the account
// screens. Plans are the plain JSON objects of the configuration document's "plans" array.
namespace torvel::commerce {

// "¥" + whole yuan + "." + two-digit fen: 1990 gives ¥19.90, 5 gives ¥0.05.
QString money(qint64 cents);
// The desktop plan card's price: money() without a trailing ".00" (3000 gives ¥30).
QString moneyCompact(qint64 cents);

// A member as an integer: a real is cut towards zero; absent, null or another type gives
// `fallback`.
qint64 intOf(const Json &object, const char *key, qint64 fallback);
// A text member; absent, null or another type gives `fallback`.
QString textOf(const Json &object, const char *key, const QString &fallback = {});
// Any JSON value in its text form (texts as they are, numbers and flags written out, null empty).
QString textForm(const Json &value);

// A QML value (map, list, text, number) as JSON, for screen previews.
Json jsonFromVariant(const QVariant &value);

// "年" from 360 days, "季" from 90, otherwise "月".
QString unitWord(qint64 durationDays);

// The compact layout's badge of the plan at `index`: "省 N%" for plans of a year against the
// shortest plan, "最受欢迎" for plans of 90 to 359 days, otherwise none.
std::optional<QString> badgeOf(int index, const std::vector<Json> &plans);
// The desktop card's badge: fixed texts by duration; "当前推荐" only on the selected short plan.
std::optional<QString> desktopBadge(qint64 durationDays, bool selected);

// The four perks every plan has unless it names its own (desktop cards always show these).
QStringList defaultPerks();
// The compact tile's perks: the plan's own `perks` when it has some, else the default perks
// with the plan's device limit; at most four.
QStringList compactPerks(const Json &plan);
// The compact tile's subtitle: `note`, or days and device limit.
QString planSubtitle(const Json &plan);

} // namespace torvel::commerce
