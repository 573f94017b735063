#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// How screens open pages over the signed-in frame, and the one table of those pages: a screen
// asks for a route, the frame (which holds a typed component per route) pushes its page below
// the title bar, and "back" pops it. Promotion links name their page by the route's name.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the screens' services hold the one navigator")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    // The pages opened over the tabs. The frame's page list follows this order.
    enum Route { Plans, Settings, Orders, Support, Devices, Invite };
    Q_ENUM(Route)

    explicit Navigator(QObject *parent = nullptr);

    Q_INVOKABLE void open(torvel::Navigator::Route route);
    Q_INVOKABLE void back();

    // The route a promotion target names ("invite", "support", "devices", "plans"; compared
    // exactly, case included); none for every other name, the pages a promotion may not open
    // included.
    static std::optional<Route> promotionRoute(const QString &name);

    // 0 while no frame is shown, 1 with only the tabs, one more per page opened over them.
    int depth() const { return _depth; }
    // The frame reports its stack depth.
    Q_INVOKABLE void setDepth(int depth);

signals:
    void openRequested(torvel::Navigator::Route route);
    void backRequested();
    void depthChanged();

private:
    int _depth = 0;
};

} // namespace torvel
