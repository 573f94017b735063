#include "features/plans/refund_notice.h"

namespace torvel {

RefundNotice::RefundNotice(QObject *parent) : QObject(parent)
{
    _confirm = [this](ConfirmOptions options) { return showTorvelConfirm(_context ? _context.data() : this, std::move(options)); };
}

ConfirmOptions RefundNotice::dialog()
{
    ConfirmOptions options;
    options.title = QStringLiteral("7 天无理由退款说明");
    options.message = QStringLiteral("开通后 7 天内对服务不满意，可联系客服申请退款，请附上订单号（在「我的订单」中查看）。\n"
                                     "核实后款项按原支付渠道退回，套餐同时失效。");
    options.icon = QStringLiteral("receipt_long");
    options.confirmText = QStringLiteral("联系客服");
    options.cancelText = QStringLiteral("知道了");
    return options;
}

void RefundNotice::show(QObject *context)
{
    _context = context;
    showAsync();
}

QCoro::Task<void> RefundNotice::showAsync()
{
    QPointer<RefundNotice> self(this);
    const std::optional<bool> answer = co_await _confirm(dialog());
    if (self && answer.value_or(false))
        emit supportRequested();
}

} // namespace torvel
