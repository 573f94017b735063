#pragma once

#include <QAbstractNativeEventFilter>
#include <QQuickWindow>

namespace torvel::runner {

// The program's one window: frameless, hidden until its first frame, and only hidden (not
// closed) by a close request; the tray brings it back. On Windows it also hears the requests to
// end the program that come as window messages: the console's control events and the end of the
// session.
class HostWindow : public QQuickWindow {
    Q_OBJECT
public:
    HostWindow();

    // Restores or shows the window, raises it and makes it the foreground window.
    void showMainWindow();
    // The program's orderly end is done (a console handler waiting for it may let go).
    void endFinished();

signals:
    void firstFrameShown();
    // End the program as "退出" does.
    void endRequested();
    // The session ends: the process is ended as soon as the handler of this signal returns.
    void sessionEnding();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool _shown = false;
};

} // namespace torvel::runner
