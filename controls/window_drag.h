#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace torvel {

// Turns pan gestures on a title-bar region into window moves over the window channel. At most
// one move request is outstanding: updates that arrive meanwhile are dropped, which is harmless
// because the host places the window from the cursor's current position.
class WindowDragController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(bool moveInFlight READ moveInFlight NOTIFY changed)

public:
    using QObject::QObject;

    bool dragging() const { return _dragging; }
    bool moveInFlight() const { return _moveInFlight; }

    Q_INVOKABLE void panStart();
    Q_INVOKABLE void panUpdate();
    Q_INVOKABLE void panEnd();

signals:
    void changed();

private:
    QCoro::Task<void> _move();

    bool _dragging = false;
    bool _moveInFlight = false;
};

} // namespace torvel
