#pragma once

#include <QAbstractNativeEventFilter>
#include <QQuickWindow>

namespace torvel::shell {

// The program's one window: frameless, hidden until its first frame, and only hidden (not
// closed) by a close request; the tray brings it back.
class HostWindow : public QQuickWindow {
    Q_OBJECT
public:
    HostWindow();

    // Restores or shows the window, raises it and makes it the foreground window.
    void showMainWindow();

signals:
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool _shown = false;
};

} // namespace torvel::shell
