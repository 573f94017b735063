#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace torvel {

class ChannelMessenger;

// The application's side of the window channel "torvel/window". Every operation completes when
// the host has answered and never fails: without a host, or on an error reply, nothing happens.
class WindowControls {
public:
    static inline const QString channelName = QStringLiteral("torvel/window");

    static QCoro::Task<void> close();
    static QCoro::Task<void> minimize();
    static QCoro::Task<void> dragStart();
    static QCoro::Task<void> dragMove();
    static QCoro::Task<void> setTrayState(bool connected);
    static QCoro::Task<void> setTrayTip(QString text);
    // A system notification from the tray icon with this text (the program's name as its title).
    static QCoro::Task<void> showTrayNotice(QString text);

    // Tests route the channel through their own messenger; nullptr restores the shared one.
    static void setMessenger(ChannelMessenger *messenger);

private:
    static QCoro::Task<void> invoke(QString method, QVariant argument);
};

// QML access to the window buttons: `WindowControls.minimize()`, `WindowControls.close()`.
class WindowControlsBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowControls)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();
};

} // namespace torvel
