#include "runner/host_window.h"

#include "runner/win/platform_win.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace torvel::runner {

HostWindow::HostWindow()
{
    setTitle(QStringLiteral("TorvelVPN"));
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    // Logical pixels: Qt scales them by the screen's DPI (150 % gives 600 × 1170 at (15, 15)).
    setGeometry(10, 10, 400, 780);
    setColor(QColor::fromRgba(0xFFFDFCFF));
    // Shown only once the first frame exists, so no empty window ever flashes: drawn while
    // transparent, made opaque on the first swap.
    setOpacity(0.0);
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (_shown)
            return;
        _shown = true;
        setOpacity(1.0);
        emit firstFrameShown();
    }, Qt::QueuedConnection);
#ifdef Q_OS_WIN
    win::applyDarkTitleBar(reinterpret_cast<void *>(winId()));
    win::installConsoleEndHandler(reinterpret_cast<void *>(winId()));
#endif
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Closing hides; the program ends only from the tray menu.
    event->ignore();
    hide();
}

bool HostWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
#ifdef Q_OS_WIN
    if (eventType != "windows_generic_MSG")
        return false;
    switch (win::endMessageKind(message)) {
    case win::EndMessage::Requested:
        emit endRequested();
        *result = 0;
        return true;
    case win::EndMessage::QueryEnd:
        *result = 1;  // the session may end; the program ends when it does
        return true;
    case win::EndMessage::SessionEnding:
        emit sessionEnding();
        *result = 0;
        return true;
    case win::EndMessage::None:
        break;
    }
    long long r = 0;
    if (win::handleNativeMessage(message, &r)) {
        *result = qintptr(r);
        return true;
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    Q_UNUSED(result);
#endif
    return false;
}

void HostWindow::endFinished()
{
#ifdef Q_OS_WIN
    win::consoleEndFinished();
#endif
}

void HostWindow::showMainWindow()
{
    if (windowState() & Qt::WindowMinimized || isVisible())
        showNormal();
    else
        show();
    raise();
    requestActivate();
#ifdef Q_OS_WIN
    win::bringToForeground(reinterpret_cast<void *>(winId()));
#endif
}

} // namespace torvel::runner
