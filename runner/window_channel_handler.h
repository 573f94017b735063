#pragma once

#include "core/window/method_channel.h"

#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <climits>
#include <functional>

namespace torvel::runner {

class TrayIcon;

// The host's side of "torvel/window": moves, drags, minimises and closes the window and drives
// the tray. Wrong argument kinds are ignored with a success reply; unknown methods answer
// "not implemented".
class WindowChannelHandler {
public:
    WindowChannelHandler(QWindow *window, TrayIcon *tray, std::function<QPoint()> cursorPos);

    void handle(const MethodCall &call, std::shared_ptr<MethodResult> result);

    // Registers this handler for "torvel/window" on `messenger`.
    void install(ChannelMessenger *messenger);

private:
    QPointer<QWindow> _window;
    TrayIcon *_tray;
    std::function<QPoint()> _cursorPos;
    // Cursor and window corner at the last "dragStart"; INT_MIN means no drag has started.
    QPoint _dragCursor{INT_MIN, INT_MIN};
    QPoint _dragOrigin;
};

} // namespace torvel::runner
