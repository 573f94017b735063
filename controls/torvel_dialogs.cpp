/*
 * Shows QML dialogs and lets C++ coroutines or QML promises wait for their answers. `open()` finds
 * a window and an engine, creates the dialog with a DialogReply as its channel, suspends until
 * that reply emits `answered`, then closes the dialog and returns the value. An invalid QVariant
 * stands for no answer: the typed functions turn it into nullopt, and the QML-facing methods turn
 * nullopt back into an invalid QVariant.
 */
#include "controls/torvel_dialogs.h"

#include "core/logging/log_categories.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoroSignal>

namespace torvel {

void DialogReply::answer(const QVariant &value)
{
    if (_done)
        return;
    // Set before emitting, so a listener that closes the dialog at once and re-enters through
    // `closed()` cannot send a second, empty answer.
    _done = true;
    emit answered(value);
}

void DialogReply::closed() { answer(QVariant()); }

TorvelDialogs::TorvelDialogs(QObject *parent) : QObject(parent) {}

TorvelDialogs *TorvelDialogs::instance()
{
    static TorvelDialogs *dialogs = new TorvelDialogs;
    return dialogs;
}

TorvelDialogs *TorvelDialogs::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void TorvelDialogs::setHost(QQuickItem *host)
{
    if (host == _host)
        return;
    _host = host;
    emit hostChanged();
}

QCoro::Task<QVariant> TorvelDialogs::open(QObject *context, QString name, QVariantMap properties)
{
    // Attach to the window the caller is shown in, else to the registered host.
    QQuickItem *parentItem = nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(context); item && item->window())
        parentItem = item->window()->contentItem();
    // A host that is not in a window yet serves as the parent itself.
    if (!parentItem && _host)
        parentItem = _host->window() ? _host->window()->contentItem() : _host.data();
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;  // C++ callers may pass none
    if (!engine && parentItem)
        engine = qmlEngine(parentItem);
    if (!engine && _host)
        engine = qmlEngine(_host);
    if (!parentItem || !engine) {
        qCWarning(lcUi) << "no window to show the dialog" << name << "in";
        co_return QVariant();
    }

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/") + name + QStringLiteral(".qml")));
    if (!component.isReady()) {
        qCWarning(lcUi).noquote() << "dialog" << name << "failed:" << component.errorString();
        co_return QVariant();
    }
    auto *reply = new DialogReply;
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(parentItem));
    // Passed as an initial property so that the dialog already has its reply when its bindings are
    // first evaluated.
    properties.insert(QStringLiteral("reply"), QVariant::fromValue(reply));
    QObject *dialog = component.createWithInitialProperties(properties, engine->rootContext());
    if (!dialog) {
        qCWarning(lcUi).noquote() << "dialog" << name << "failed:" << component.errorString();
        delete reply;
        co_return QVariant();
    }
    // Keeps the JavaScript garbage collector from deleting the dialog while it is open; its
    // lifetime ends with `parentItem` or with the `deleteLater` below.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    dialog->setParent(parentItem);
    reply->setParent(dialog);
    // The dialog and this object may both be destroyed while the coroutine is suspended, so after
    // the wait they are reached only through these guards.
    QPointer<QObject> guard(dialog);
    QPointer<TorvelDialogs> self(this);
    _current = dialog;
    emit currentChanged();
    QMetaObject::invokeMethod(dialog, "open");

    const QVariant answer = co_await qCoro(reply, &DialogReply::answered);
    if (guard) {
        // Let the closing transition play before the dialog goes away.
        QMetaObject::invokeMethod(dialog, "close");
        QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
        // A dialog that is already hidden will not emit `closed()` again, so waiting for the
        // signal would keep it alive until its parent goes.
        if (!dialog->property("visible").toBool())
            dialog->deleteLater();
    }
    // Another dialog may have opened during the wait and become `_current`; it must stay
    // registered when this earlier one finishes.
    if (self && self->_current == guard) {
        self->_current = nullptr;
        emit self->currentChanged();
    }
    co_return answer;
}

ConfirmOptions ConfirmOptions::notice(QString title, QString message, QString icon, bool danger)
{
    // The values are matched to the fields by position, so reordering ConfirmOptions' strings
    // would swap texts without a compile error.
    return {std::move(title), std::move(message), std::move(icon), QStringLiteral("知道了"), QStringLiteral("关闭"),
            danger};
}

QCoro::Task<std::optional<bool>> showTorvelConfirm(QObject *context, ConfirmOptions options)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), options.title);
    properties.insert(QStringLiteral("message"), options.message);
    properties.insert(QStringLiteral("icon"), options.icon);
    properties.insert(QStringLiteral("confirmText"), options.confirmText);
    properties.insert(QStringLiteral("cancelText"), options.cancelText);
    properties.insert(QStringLiteral("danger"), options.danger);
    const QVariant answer = co_await TorvelDialogs::instance()->open(
        context, QStringLiteral("TorvelConfirmDialog"), properties);
    // The type is checked first because `toBool()` on an invalid QVariant gives false, which would
    // make a dismissal look like the cancel button.
    if (answer.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<std::optional<QString>> showTorvelPrompt(QObject *context)
{
    const QVariant answer =
        co_await TorvelDialogs::instance()->open(context, QStringLiteral("TorvelPromptDialog"), QVariantMap());
    // An empty string is still an answer and differs from a dismissal, hence the test on the type
    // rather than on the text.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString().trimmed();
}

QCoro::QmlTask TorvelDialogs::showTorvelConfirm(QObject *context, const QVariantMap &options)
{
    ConfirmOptions o;
    o.title = options.value(QStringLiteral("title")).toString();
    o.message = options.value(QStringLiteral("message")).toString();
    o.icon = options.value(QStringLiteral("icon")).toString();
    o.confirmText = options.value(QStringLiteral("confirmText")).toString();
    // Overwritten only when the caller gives the key, so the default label survives; the other
    // missing keys become empty strings or false.
    if (options.contains(QStringLiteral("cancelText")))
        o.cancelText = options.value(QStringLiteral("cancelText")).toString();
    o.danger = options.value(QStringLiteral("danger")).toBool();
    // The context and options are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    return [](QObject *ctx, ConfirmOptions opts) -> QCoro::Task<QVariant> {
        const auto answer = co_await torvel::showTorvelConfirm(ctx, opts);
        co_return answer ? QVariant(*answer) : QVariant();
    }(context, o);
}

QCoro::QmlTask TorvelDialogs::showTorvelPrompt(QObject *context)
{
    return [](QObject *ctx) -> QCoro::Task<QVariant> {
        const auto answer = co_await torvel::showTorvelPrompt(ctx);
        co_return answer ? QVariant(*answer) : QVariant();
    }(context);
}

} // namespace torvel
