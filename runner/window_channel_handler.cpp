#include "runner/window_channel_handler.h"

#include "core/window/window_controls.h"
#include "runner/tray_icon.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <cmath>

namespace torvel::runner {

WindowChannelHandler::WindowChannelHandler(QWindow *window, TrayIcon *tray, std::function<QPoint()> cursorPos)
    : _window(window), _tray(tray), _cursorPos(std::move(cursorPos))
{
}

void WindowChannelHandler::install(ChannelMessenger *messenger)
{
    messenger->setHandler(WindowControls::channelName,
                          [this](const MethodCall &call, std::shared_ptr<MethodResult> result) {
                              handle(call, std::move(result));
                          });
}

void WindowChannelHandler::handle(const MethodCall &call, std::shared_ptr<MethodResult> result)
{
    const QString &m = call.method;
    const QVariant &arg = call.argument;
    if (m == QLatin1String("minimize")) {
        if (_window)
            _window->showMinimized();
    } else if (m == QLatin1String("moveBy")) {
        const QVariantList list = arg.typeId() == QMetaType::QVariantList ? arg.toList() : QVariantList();
        if (list.size() >= 2 && list[0].typeId() == QMetaType::Double && list[1].typeId() == QMetaType::Double
            && _window) {
            const int dx = int(std::trunc(list[0].toDouble()));
            const int dy = int(std::trunc(list[1].toDouble()));
            _window->setPosition(_window->position() + QPoint(dx, dy));
        }
    } else if (m == QLatin1String("dragStart")) {
        if (_window) {
            _dragCursor = _cursorPos();
            _dragOrigin = _window->position();
        }
    } else if (m == QLatin1String("dragMove")) {
        if (_window && _dragCursor.x() != INT_MIN) {
            const QPoint cursor = _cursorPos();
            _window->setPosition(cursor + _dragOrigin - _dragCursor);
        }
    } else if (m == QLatin1String("setTrayState")) {
        if (arg.typeId() == QMetaType::Bool && _tray)
            _tray->setConnected(arg.toBool());
    } else if (m == QLatin1String("setTrayTip")) {
        if (arg.typeId() == QMetaType::QString && _tray)
            _tray->setTip(arg.toString());
    } else if (m == QLatin1String("showTrayNotice")) {
        if (arg.typeId() == QMetaType::QString && _tray)
            _tray->notify(arg.toString());
    } else if (m == QLatin1String("close")) {
        // Posted, like the native close request: the window hides itself (see HostWindow).
        if (_window)
            QCoreApplication::postEvent(_window, new QCloseEvent);
    } else {
        result->notImplemented();
        return;
    }
    result->success();
}

} // namespace torvel::runner
