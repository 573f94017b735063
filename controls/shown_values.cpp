/*
 * Detects whether a model's visible state changed by comparing a fresh snapshot of its property
 * values with the stored one.
 */
#include "controls/shown_values.h"

#include <QMetaProperty>
#include <QObject>

namespace torvel {

bool ShownValues::update(const QObject &model)
{
    const QMetaObject *meta = model.metaObject();
    QVariantList values;
    values.reserve(meta->propertyCount());
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isConstant())
            values.append(property.read(&model));
    }
    // A model without changeable properties yields an empty list, equal to the initial `_values`;
    // `_read` still makes its first call return true.
    if (_read && values == _values)
        return false;
    _values = std::move(values);
    _read = true;
    return true;
}

} // namespace torvel
