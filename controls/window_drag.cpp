#include "controls/window_drag.h"

#include "core/window/window_controls.h"

#include <QPointer>

namespace torvel {

void WindowDragController::panStart()
{
    _dragging = true;
    emit changed();
    WindowControls::dragStart();
}

void WindowDragController::panUpdate()
{
    if (!_dragging || _moveInFlight)
        return;
    _move();
}

void WindowDragController::panEnd()
{
    if (!_dragging)
        return;
    _dragging = false;
    emit changed();
}

QCoro::Task<void> WindowDragController::_move()
{
    _moveInFlight = true;
    emit changed();
    QPointer<WindowDragController> self(this);
    co_await WindowControls::dragMove();  // never throws
    if (!self)
        co_return;
    _moveInFlight = false;
    emit changed();
}

} // namespace torvel
