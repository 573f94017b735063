#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace torvel {

// Points `followed` at `source` and moves `relay` with it: from now on the source's `changed`
// signal calls `onChange` on `receiver`, and the one followed before no longer does. Answers
// false, and does nothing, when `source` is already the one followed.
template <typename Source, typename Receiver, typename Slot>
bool follow(QPointer<Source> &followed, Source *source, QMetaObject::Connection &relay, const Receiver *receiver,
            Slot onChange)
{
    if (followed == source)
        return false;
    QObject::disconnect(relay);
    followed = source;
    if (source)
        relay = QObject::connect(source, &Source::changed, receiver, onChange);
    return true;
}

} // namespace torvel
