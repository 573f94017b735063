#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// One card of the routing-mode sheet (RoutingPickerSheet).
struct RoutingOption {
    Q_GADGET
    QML_VALUE_TYPE(routingOption)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    // What the sheet answers when the card is tapped.
    QString id;
    QString title;
    QString description;
    // The current mode: the card is highlighted.
    bool selected = false;

    bool operator==(const RoutingOption &) const = default;
};

} // namespace torvel
