#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// A page a promotion target of the form "app://" + route may open. It gets the item the user
// tapped, so it can open the page over the right window.
using WelfareRoute = std::function<void(QObject *context)>;

// The process-wide table of internal pages promotion targets may open. It starts empty; the
// signed-in frame fills it every time it is built. Reachable from QML as `WelfareRoutes`.
class WelfareRouteTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WelfareRoutes)
    QML_SINGLETON

public:
    static WelfareRouteTable *instance();
    static WelfareRouteTable *create(QQmlEngine *, QJSEngine *);

    // Adds or replaces the page of `name` (compared exactly, case included).
    void registerRoute(const QString &name, WelfareRoute route);
    // The page registered for `name`, or an empty function.
    WelfareRoute lookup(const QString &name) const;
    Q_INVOKABLE bool contains(const QString &name) const { return _routes.contains(name); }
    void clear() { _routes.clear(); }

    // Follows a promotion target (see openWelfareUrl).
    Q_INVOKABLE void open(QObject *context, const QString &target) const;
    // The icon file name (assets/icons) of an icon key.
    Q_INVOKABLE QString icon(const QString &key) const;

private:
    explicit WelfareRouteTable(QObject *parent = nullptr);
    QHash<QString, WelfareRoute> _routes;
};

// The table the frame registers into and the welfare page looks up.
WelfareRouteTable &welfareInternalRoutes();

// What a promotion target asks for after trimming.
struct WelfareTarget {
    enum Kind { nothing, internal, external };
    Kind kind = nothing;
    QString value;  // the route name or the web address

    bool operator==(const WelfareTarget &) const = default;
};
WelfareTarget welfareTargetOf(const QString &target);

// Follows an item's target: an internal address runs its registered page (an unknown route does
// nothing), anything else goes to the browser without waiting. Blank targets do nothing.
void openWelfareUrl(QObject *context, const QString &target);

// The icon of an icon key: file names under assets/icons; unknown keys, "gift" included, give
// the gift card.
QString welfareIcon(const QString &key);

} // namespace torvel
