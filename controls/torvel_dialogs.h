#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// Options of `showTorvelConfirm`. `cancelText` defaults to "取消"; `danger` turns the dialog
// and its confirm button red.
struct ConfirmOptions {
    QString title;
    QString message;
    QString icon;            // a name under assets/icons, e.g. "logout"
    QString confirmText;
    QString cancelText = QStringLiteral("取消");
    bool danger = false;

    // A dialog that only tells how something ended: "知道了" to take note, "关闭" to close it.
    static ConfirmOptions notice(QString title, QString message, QString icon, bool danger = false);
};

// A modal confirmation over the window that shows `context` (or the registered host): true on
// the confirm button, false on the cancel button, nothing when dismissed otherwise (Escape, a
// tap outside).
QCoro::Task<std::optional<bool>> showTorvelConfirm(QObject *context, ConfirmOptions options);

// The invitation-code prompt: the entered text trimmed (possibly empty) on "确认", nothing on
// "取消" or dismissal.
QCoro::Task<std::optional<QString>> showTorvelPrompt(QObject *context);

// The answer channel between one open dialog and the code that awaits it.
class DialogReply : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by TorvelDialogs")
public:
    using QObject::QObject;
    // A button's answer; the dialog then closes. Only the first answer counts.
    Q_INVOKABLE void answer(const QVariant &value);
    // The dialog has closed; a dialog closed without an answer answers nothing.
    Q_INVOKABLE void closed();

signals:
    void answered(QVariant value);

private:
    bool _done = false;
};

// QML access: `TorvelDialogs.showTorvelConfirm(item, {title, message, icon, confirmText,
// cancelText, danger}).then(answer => ...)` with answer true / false / undefined, and
// `TorvelDialogs.showTorvelPrompt(item).then(code => ...)` with a text or undefined.
class TorvelDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The item dialogs attach to when the caller is not an item in a window (view models).
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)
    // The dialog currently open (tests and screenshots look inside it).
    Q_PROPERTY(QObject *current READ current NOTIFY currentChanged)

public:

    static TorvelDialogs *instance();
    static TorvelDialogs *create(QQmlEngine *, QJSEngine *);

    QQuickItem *host() const { return _host; }
    void setHost(QQuickItem *host);
    QObject *current() const { return _current; }

    Q_INVOKABLE QCoro::QmlTask showTorvelConfirm(QObject *context, const QVariantMap &options);
    Q_INVOKABLE QCoro::QmlTask showTorvelPrompt(QObject *context);

    // Opens the dialog component `name` (a file of this module) with `properties` and answers
    // what its buttons answer, or an invalid QVariant when it is dismissed or cannot be shown.
    QCoro::Task<QVariant> open(QObject *context, QString name, QVariantMap properties);

signals:
    void hostChanged();
    void currentChanged();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit TorvelDialogs(QObject *parent = nullptr);
    QPointer<QQuickItem> _host;
    QPointer<QObject> _current;
};

} // namespace torvel
