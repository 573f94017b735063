#include "features/home/property_publisher.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace torvel {

void PropertyPublisher::publish()
{
    const QMetaObject *meta = metaObject();
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        publishProperty(meta->property(i));
}

void PropertyPublisher::publish(std::initializer_list<const char *> names)
{
    const QMetaObject *meta = metaObject();
    for (const char *name : names) {
        const int index = meta->indexOfProperty(name);
        Q_ASSERT_X(index >= 0, "PropertyPublisher::publish", name);
        if (index >= 0)
            publishProperty(meta->property(index));
    }
}

void PropertyPublisher::publishProperty(const QMetaProperty &property)
{
    if (!property.hasNotifySignal())
        return;
    QVariant value = property.read(this);
    const auto known = _published.constFind(property.propertyIndex());
    if (known != _published.cend() && *known == value)
        return;
    _published.insert(property.propertyIndex(), std::move(value));
    property.notifySignal().invoke(this, Qt::DirectConnection);
}

} // namespace torvel
