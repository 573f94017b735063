#pragma once

#include <QVariantList>

class QObject;

namespace torvel {

// What a view model with one `changed` signal shows: the values of its properties as last read.
// The model reads them again after each input it follows and notifies only when one of them
// differs, so an input that changes nothing on screen (a tunnel's rate sample, a second read of
// a setting) re-evaluates no binding.
class ShownValues {
public:
    // Reads every property of `model` that may change (all but CONSTANT ones) and answers whether
    // any differs from the last read; the first read always differs.
    bool update(const QObject &model);

private:
    QVariantList _values;
    bool _read = false;
};

} // namespace torvel
