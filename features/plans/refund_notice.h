#pragma once

#include "controls/torvel_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace torvel {

// "7 天无理由退款说明": a dialog that explains how a refund is asked for, with the way to support
// ("联系客服", which raises supportRequested) or "知道了".
class RefundNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using ConfirmHook = std::function<QCoro::Task<std::optional<bool>>(ConfirmOptions)>;

    explicit RefundNotice(QObject *parent = nullptr);
    void setConfirmHook(ConfirmHook hook) { _confirm = std::move(hook); }

    static ConfirmOptions dialog();

    // The dialog opens over `context`.
    Q_INVOKABLE void show(QObject *context);
    QCoro::Task<void> showAsync();

signals:
    void supportRequested();

private:
    QPointer<QObject> _context;
    ConfirmHook _confirm;
};

} // namespace torvel
