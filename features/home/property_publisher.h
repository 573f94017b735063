#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>

class QMetaProperty;

namespace torvel {

// A view model whose properties each have a notify signal of their own and are computed from
// facts held elsewhere. publish() reads them and emits the notify signal of each one whose value
// differs from what it last published, so a binding is re-evaluated only when its value changed.
class PropertyPublisher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the home screen's view models")
public:
    using QObject::QObject;

protected:
    // Every property of the subclass.
    void publish();
    // Only these properties (those that follow the clock, on a tick).
    void publish(std::initializer_list<const char *> names);

private:
    void publishProperty(const QMetaProperty &property);

    QHash<int, QVariant> _published;  // by property index
};

} // namespace torvel
